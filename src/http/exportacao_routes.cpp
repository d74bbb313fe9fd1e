#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"

#include "acervo/exportacao_mensal.hpp"
#include "util/arquivo_sem_links.hpp"
#include "util/cnpj.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace http {

namespace fs = std::filesystem;

namespace {

std::string query_value(const TRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.GetQueryParams())
    if (key == name)
      return value;
  return {};
}

void answer_error(TResponse& response, int status, const std::string& text) {
  response.SetStatus(status);
  response.SetContentType("application/json");
  response.SetBodyStream(std::make_unique<std::stringstream>(
      nlohmann::json{{"erro", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

// The emitter folder of `token` below the working folder, reached without a
// link; empty when it does not exist (nothing to export).
std::optional<fs::path> emitter_folder(const std::string& token) {
  fs::path pasta = "xml";
  std::error_code ec;
  for (const std::string& passo : {std::string(), token}) {
    if (!passo.empty())
      pasta /= passo;
    const fs::file_status estado = fs::symlink_status(pasta, ec);
    if (ec || !fs::is_directory(estado))
      return std::nullopt;
  }
  return pasta;
}

// A file of the temporary folder removed when the object goes: the archive
// is built there, opened, then unlinked while it is being sent.
class TArquivoTemporario {
public:
  TArquivoTemporario() {
    std::string modelo = (fs::temp_directory_path() / "sefaz-exportacao-XXXXXX").string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
      throw std::runtime_error(fmt::format(messages::k_exportacao_temporario, std::strerror(errno)));
    ::close(fd);
    m_caminho = modelo;
  }
  ~TArquivoTemporario() {
    std::error_code ec;
    fs::remove(m_caminho, ec);
  }
  TArquivoTemporario(const TArquivoTemporario&) = delete;
  TArquivoTemporario& operator=(const TArquivoTemporario&) = delete;
  const fs::path& Caminho() const { return m_caminho; }

private:
  fs::path m_caminho;
};

} // namespace

void HandleExportacao(TRequest& request, TResponse& response) {
  if (request.GetMethod() != "GET") {
    answer_error(response, 405, fmt::format(messages::k_metodo_nao_permitido, request.GetMethod()));
    return;
  }
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  const std::string token = configuracoes.GetTokenEmissor();
  const std::string emissor = util::alfanumericos_maiusculos(query_value(request, "emissor"));
  const std::string mes_texto = query_value(request, "mes");
  if (!util::cnpj_valido(emissor)) {
    answer_error(response, 400, fmt::format(messages::k_exportacao_emissor_invalido, query_value(request, "emissor")));
    return;
  }
  const auto mes = acervo::LerMes(mes_texto);
  if (!mes) {
    answer_error(response, 400, fmt::format(messages::k_exportacao_mes_invalido, mes_texto));
    return;
  }
  if (!token.empty() && !util::nome_simples(token, util::Separadores::portavel)) {
    answer_error(response, 400, fmt::format(messages::k_exportacao_token_invalido, token));
    return;
  }

  const TArquivoTemporario zip;
  // An emitter without a folder has nothing archived: the archive is empty.
  const auto pasta = emitter_folder(token);
  const acervo::TResumoExportacao resumo =
      acervo::ExportarMes(pasta.value_or(fs::path()), emissor, *mes, zip.Caminho());
  auto fluxo = std::make_unique<std::ifstream>(zip.Caminho(), std::ios::binary);
  if (!*fluxo)
    throw std::runtime_error(fmt::format(messages::k_exportacao_temporario, std::strerror(errno)));
  response.SetContentType("application/zip");
  response.SetHeader("Content-Disposition", fmt::format("attachment; filename=\"{}-{}.zip\"", emissor, mes->Texto()));
  response.SetHeader("X-Total-Documentos", std::to_string(resumo.documentos));
  response.SetHeader("X-Total-Eventos", std::to_string(resumo.eventos));
  response.SetBodyStream(std::move(fluxo));
}

} // namespace http
