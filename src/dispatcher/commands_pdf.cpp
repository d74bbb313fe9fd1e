#include "dispatcher/commands_pdf.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages.hpp"
#include "reports/dacte_report.hpp"
#include "reports/damdfe_report.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dispatcher {
namespace {

std::string ler_arquivo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

dfe::cte::TCTe ler_cte(const std::string& xml) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(xml);
  return cte;
}

dfe::mdfe::TMDFe ler_mdfe(const std::string& xml) {
  dfe::mdfe::TMDFe mdfe;
  dfe::mdfe::TMDFeR(mdfe).LerXml(xml);
  return mdfe;
}

// The DACTE component as the dispatcher sets it up.
reports::TDACTeReport novo_dacte(TDispatcher& dispatcher) {
  reports::TDACTeReport dacte;
  dacte.SetCTeEngine(&dispatcher.CTe());
  dacte.MostraPreview = false;
  dacte.MostraStatus = false;
  dacte.TamanhoPapel = reports::TTamanhoPapel::tpA4;
  dacte.Sistema = msg::k_sistema_documentos;
  return dacte;
}

std::string dacte_pdf(TDispatcher& dispatcher, const std::string& xml) {
  const dfe::cte::TCTe cte = ler_cte(xml);
  reports::TDACTeReport dacte = novo_dacte(dispatcher);
  dacte.ImprimirDACTEPDF({&cte});
  return dacte.ArquivoPDF();
}

std::string damdfe_pdf(TDispatcher& dispatcher, const std::string& xml) {
  const dfe::mdfe::TMDFe mdfe = ler_mdfe(xml);
  reports::TDAMDFeReport damdfe;
  damdfe.SetMDFeEngine(&dispatcher.MDFe());
  damdfe.MostraPreview = false;
  damdfe.MostraStatus = false;
  damdfe.TamanhoPapel = reports::TTamanhoPapel::tpA4;
  damdfe.Sistema = msg::k_sistema_documentos;
  damdfe.ImprimirDAMDFePDF({&mdfe});
  return damdfe.ArquivoPDF();
}

} // namespace

void GeraDacteXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  dacte_pdf(dispatcher, CarregarDocumento(entrada.Argumento(1))->GetXml());
}

void GeraDamdfeXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  damdfe_pdf(dispatcher, CarregarDocumento(entrada.Argumento(1))->GetXml());
}

void ImprimeEventoCTe(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  const std::string cte = CarregarDocumento(entrada.Argumento(1))->GetXml();
  const std::string evento = CarregarDocumento(entrada.Argumento(2))->GetXml();
  dispatcher.Response().SetValue(msg::k_campo_pdf_gerado, GeraArquivoEventoCTe(dispatcher, cte, evento));
}

std::string GeraDacte(TDispatcher& dispatcher, const std::string& xml) {
  return ler_arquivo(dacte_pdf(dispatcher, xml));
}

std::string GeraDamdfe(TDispatcher& dispatcher, const std::string& xml) {
  return ler_arquivo(damdfe_pdf(dispatcher, xml));
}

std::string GeraArquivoEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml) {
  const dfe::cte::TCTe cte = ler_cte(cte_xml);
  const auto eventos = reports::LerEventosCTe(evento_xml);
  reports::TDACTeReport dacte = novo_dacte(dispatcher);
  dacte.ImprimirEVENTOPDF(eventos, {&cte});
  return dacte.ArquivoPDF();
}

std::string GeraPdfEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml) {
  const std::string arquivos = GeraArquivoEventoCTe(dispatcher, cte_xml, evento_xml);
  const std::size_t sep = arquivos.rfind("\r\n");
  return ler_arquivo(sep == std::string::npos ? arquivos : arquivos.substr(sep + 2));
}

} // namespace dispatcher
