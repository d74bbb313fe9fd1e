#include "dispatcher/commands.hpp"
#include "dispatcher/commands_pdf.hpp"

namespace dispatcher {
namespace {

// clang-format off
constexpr TComando k_comandos_linha[] = {
  {"versao", Versao},
  {"gera-dacte-xml",     GeraDacteXml},
  {"imprime-evento-cte", ImprimeEventoCTe},
  {"gera-damdfe-xml",    GeraDamdfeXml},
  {"lista-certificados", ListaCertificados},
  {"status-certificado", StatusCertificado},
};

constexpr TComando k_comandos_documento[] = {
  {"versao",             Versao},
  {"lista-certificados", ListaCertificados},
  {"status-certificado", StatusCertificado},
};
// clang-format on

} // namespace

std::span<const TComando> ComandosLinha() {
  return k_comandos_linha;
}
std::span<const TComando> ComandosDocumento() {
  return k_comandos_documento;
}

THandler BuscarComando(std::span<const TComando> tabela, std::string_view nome) {
  for (const auto& c : tabela)
    if (c.nome == nome)
      return c.handler;
  return nullptr;
}

} // namespace dispatcher
