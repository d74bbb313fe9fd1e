/*
 * Maps command names to handlers in two constant tables, one for the command line and one for HTTP
 * document requests, and looks a name up in either table. The same name can lead to a different
 * handler in each table, so the caller's choice of table decides which handler runs.
 */
#include "dispatcher/commands.hpp"
#include "dispatcher/commands_pdf.hpp"

namespace dispatcher {
namespace {

// clang-format off
constexpr TComando k_comandos_linha[] = {
  {"versao", Versao},
  {"status-sefaz-nfe",      StatusSefazNFe},
  {"status-sefaz-nfce",     StatusSefazNFCe},
  {"status-sefaz-cte",      StatusSefazCTe},
  {"status-sefaz-mdfe",     StatusSefazMDFe},
  {"consulta-cadastro-cte", ConsultaCadastroCTe},
  {"consulta-cadastro-nfe", ConsultaCadastroNFe},
  {"consulta-nfe",          ConsultaNFe},
  {"consulta-cte",          ConsultaCTe},
  {"consulta-mdfe",         ConsultaMDFe},
  {"transmite-cte-xml",           TransmiteCTeXml},
  {"cancela-cte-por-chave",       CancelaCTePorChave},
  {"evento-cte",                  EventoCTeArquivo},
  {"inutiliza-intervalo-cte",     InutilizaIntervaloCTe},
  {"consulta-mdfe-nao-encerrado", ConsultaMDFeNaoEncerrado},
  {"encerra-mdfe-por-chave",      EncerraMDFePorChave},
  {"cancela-mdfe",                CancelaMDFe},
  {"cancela-mdfe-xml",            CancelaMDFe},
  {"transmite-mdfe-xml",          TransmiteMDFeXml},
  {"evento-mdfe",                 EventoMDFeArquivo},
  {"gera-dacte-xml",     GeraDacteXml},
  {"imprime-evento-cte", ImprimeEventoCTe},
  {"gera-damdfe-xml",    GeraDamdfeXml},
  {"valida-mdfe-xml",    ValidaMDFeXml},
  {"valida-cte-xml",     ValidaCTeXml},
  {"lista-certificados", ListaCertificados},
  {"status-certificado", StatusCertificado},
};

// Shares names with the line table, but some of them bind other handlers: "consulta-cte" runs
// ConsultaCTeDocumento here and ConsultaCTe there, and "cancela-mdfe" runs CancelaMDFeJson here
// and CancelaMDFe there.
constexpr TComando k_comandos_documento[] = {
  {"versao",             Versao},
  {"status-sefaz-nfe",   StatusSefazNFe},
  {"status-sefaz-nfce",  StatusSefazNFCe},
  {"status-sefaz-cte",   StatusSefazCTe},
  {"status-sefaz-mdfe",  StatusSefazMDFe},
  {"lista-certificados", ListaCertificados},
  {"status-certificado", StatusCertificado},
  {"transmite-cte",      TransmiteCTe},
  {"consulta-cte",       ConsultaCTeDocumento},
  {"evento-cte",         EventoCTe},
  {"transmite-mdfe",     TransmiteMDFe},
  {"consulta-mdfe",      ConsultaMDFeDocumento},
  {"encerra-mdfe",       EncerraMDFe},
  {"cancela-mdfe",       CancelaMDFeJson},
  {"evento-mdfe",        EventoMDFe},
};
// clang-format on

} // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const TComando> ComandosLinha() {
  return k_comandos_linha;
}
std::span<const TComando> ComandosDocumento() {
  return k_comandos_documento;
}

// Scans the rows in order and returns the first exact match, so if a name were listed twice the
// later row would never run; "Versao" or a name with a trailing space finds nothing.
THandler BuscarComando(std::span<const TComando> tabela, std::string_view nome) {
  for (const auto& c : tabela)
    if (c.nome == nome)
      return c.handler;
  return nullptr;
}

} // namespace dispatcher
