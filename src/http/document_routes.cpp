#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"
#include "util/arquivo_sem_links.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace http {

namespace {

// A token names one folder under "xml" (or none when empty): no separators,
// no drive, no "." or "..", no NUL.
bool plain_component(const std::string& text) {
  return text.empty() || util::nome_simples(text, util::Separadores::portavel);
}

} // namespace

void HandleXml(TRequest& request, TResponse& response) {
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  const std::string token = configuracoes.GetTokenEmissor();
  const std::string arquivo = request.GetPathParam("arquivo");
  const std::string shown = "xml/" + (token.empty() ? "" : token + "/") + arquivo;

  // Neither the token's folder nor the file is reached through a symbolic link.
  util::TArquivoAberto aberto;
  if (plain_component(token) && plain_component(arquivo)) {
    std::vector<std::string> componentes{"xml"};
    if (!token.empty()) componentes.push_back(token);
    componentes.push_back(arquivo);
    aberto = util::AbrirSemLinks(".", componentes, std::numeric_limits<std::uint64_t>::max());
  } else {
    aberto.recusa = util::TRecusaArquivo::nao_existe;
  }
  if (aberto.recusa != util::TRecusaArquivo::nenhuma) {
    const int erro = aberto.recusa == util::TRecusaArquivo::falha ? aberto.erro : ENOENT;
    throw std::runtime_error(fmt::format(messages::k_erro_abrir_arquivo, shown, std::strerror(erro)));
  }
  response.SetContentType("application/xml");
  response.SetBodyStream(std::move(aberto.fluxo));
}

} // namespace http
