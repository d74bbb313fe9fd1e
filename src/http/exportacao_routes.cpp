/*
 * Serves the monthly export. HandleExportacao checks the path, the method, the CNPJ, the month and
 * the token in that order; each failure answers a JSON error. acervo::ExportarMes then writes a
 * ZIP of the emitter's folder into a temporary file. That file is opened and streamed back, with
 * the document and event counts in headers. emitter_folder reaches that folder with
 * symlink_status, so neither "xml" nor the token's folder may be a symbolic link.
 */
#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"
#include "http/messages_jobs.hpp"
#include "http/respostas_v2.hpp"

#include "acervo/exportacao_mensal.hpp"
#include "util/arquivo.hpp"
#include "util/arquivo_sem_links.hpp"
#include "util/cnpj.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace http {

namespace fs = std::filesystem;

namespace {

constexpr const char* k_prefixo = "/v2/exportacoes";

// The emitter folder of `token` below the working folder, reached without a
// link; empty when it does not exist (nothing to export).
std::optional<fs::path> emitter_folder(const std::string& token) {
  fs::path pasta = "xml";
  std::error_code ec;
  // The first pass checks "xml" itself; the second appends the token. For token "0001" it checks
  // "xml", then "xml/0001"; an empty token stops at "xml". An error, a link or a non-directory
  // gives nullopt.
  for (const std::string& passo : {std::string(), token}) {
    if (!passo.empty())
      pasta /= passo;
    const fs::file_status estado = fs::symlink_status(pasta, ec);
    if (ec || !fs::is_directory(estado))
      return std::nullopt;
  }
  return pasta;
}

} // namespace

void HandleExportacao(TRequest& request, TResponse& response) {
  if (!CaminhoExato(request, k_prefixo, 0))
    return ResponderErro(response, 404, fmt::format(fmt::runtime(messages::k_rota_inexistente), request.GetPath()));
  if (!ExigirMetodo(request, response, "GET"))
    return;
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  const std::string token = configuracoes.GetTokenEmissor();
  const std::string emissor_pedido = FindValue(request.GetQueryParams(), "emissor");
  // The CNPJ check runs on the value after this conversion, but the error message quotes the text
  // as sent.
  const std::string emissor = util::alfanumericos_maiusculos(emissor_pedido);
  const std::string mes_texto = FindValue(request.GetQueryParams(), "mes");
  if (!util::cnpj_valido(emissor))
    return ResponderErro(response, 400, fmt::format(messages::k_exportacao_emissor_invalido, emissor_pedido));
  const auto mes = acervo::LerMes(mes_texto);
  if (!mes)
    return ResponderErro(response, 400, fmt::format(messages::k_exportacao_mes_invalido, mes_texto));
  // An empty token is accepted and exports from "xml" itself. Any other token must be a single
  // plain name, or the request gets 400.
  if (!token.empty() && !util::nome_simples(token, util::Separadores::portavel))
    return ResponderErro(response, 400, fmt::format(messages::k_exportacao_token_invalido, token));

  // The archive is built in a temporary file of the temporary folder, opened,
  // then removed while it is being sent.
  const util::TempFile zip(fs::temp_directory_path() / "sefaz-exportacao.zip", {}, util::FileAccess::owner_only,
                           util::FileFlush::none);
  // An emitter without a folder has nothing archived: the archive is empty.
  const auto pasta = emitter_folder(token);
  // A missing folder passes an empty path, and ExportarMes still writes the archive with its
  // summary counts.
  const acervo::TResumoExportacao resumo =
      acervo::ExportarMes(pasta.value_or(fs::path()), emissor, *mes, zip.Path());
  auto fluxo = std::make_unique<std::ifstream>(zip.Path(), std::ios::binary);
  // On failure, errno holds the reason the open failed.
  if (!*fluxo)
    throw std::runtime_error(fmt::format(messages::k_exportacao_temporario, std::strerror(errno)));
  response.SetContentType("application/zip");
  response.SetHeader("Content-Disposition", fmt::format("attachment; filename=\"{}-{}.zip\"", emissor, mes->Texto()));
  // Both counts come from the summary ExportarMes returned for this archive.
  response.SetHeader("X-Total-Documentos", std::to_string(resumo.documentos));
  response.SetHeader("X-Total-Eventos", std::to_string(resumo.eventos));
  response.SetBodyStream(std::move(fluxo));
}

} // namespace http
