/*
 * Builds the DACTE, DAMDFE and CT-e event PDFs from XML text, for both the command entry points
 * and the string-returning ones. Each path first loads the XML into the dispatcher's CT-e or MDF-e
 * engine collection, emptying it beforehand, so whatever that collection held is replaced. It then
 * asks GeradorPdf for the PDF, passing options that carry the system text and the emitter's PDF
 * folder. From the TPdfGerado result, the commands discard it or report its path, while the string
 * functions return its bytes or its arquivo paths.
 */
#include "dispatcher/commands_pdf.hpp"

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/modulo_pdf.hpp"

#include <filesystem>
#include <stdexcept>

namespace dispatcher {
namespace {

// The emitter's PDF folder: the folder named like its XML folder (its token)
// under the PDF folder, so that emitters never share a PDF file.
std::string pasta_pdf_emitente(TDispatcher& dispatcher) {
  std::string base = dispatcher.PastaBase();
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string emitente = std::filesystem::path(base).filename().string();
  const std::string pasta = GeradorPdf().ResolverPastaPDF("");
  // A base whose last folder is empty or named "xml" (no token) uses the PDF folder itself rather
  // than a subfolder.
  return emitente.empty() || emitente == "xml" ? pasta : pasta + emitente + "/";
}

// The CT-e documents of `xml`, loaded as they are into the engine's collection
// (emptied first). ECTeException when the text holds none.
std::vector<const dfe::cte::TCTe*> carregar_ctes(TDispatcher& dispatcher, const std::string& xml) {
  dfe::cte::TConhecimentos& conhecimentos = dispatcher.CTe().Conhecimentos();
  conhecimentos.Limpar();
  if (!conhecimentos.CarregarXml(xml)) throw dfe::ECTeException(std::string("CTe") + dfe::cte::msg::k_nao_encontrada);
  std::vector<const dfe::cte::TCTe*> ctes;
  // The pointers refer to items the collection holds, so they are only meant for use before its
  // next Limpar or load.
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i) ctes.push_back(&conhecimentos.Item(i).CTe);
  return ctes;
}

// The same for the MDF-e engine.
std::vector<const dfe::mdfe::TMDFe*> carregar_mdfes(TDispatcher& dispatcher, const std::string& xml) {
  dfe::mdfe::TManifestos& manifestos = dispatcher.MDFe().Manifestos();
  manifestos.Limpar();
  if (!manifestos.CarregarXml(xml)) throw dfe::EMDFeException(dfe::mdfe::msg::k_nao_encontrada);
  std::vector<const dfe::mdfe::TMDFe*> mdfes;
  for (std::size_t i = 0; i < manifestos.Count(); ++i) mdfes.push_back(&manifestos.Item(i).MDFe);
  return mdfes;
}

// The printing as the dispatcher sets it up.
reports::TOpcoesPdf opcoes_pdf(TDispatcher& dispatcher) {
  return {msg::k_sistema_documentos, pasta_pdf_emitente(dispatcher)};
}

using reports::TPdfGerado;

TPdfGerado dacte_pdf(TDispatcher& dispatcher, const std::string& xml) {
  for (const dfe::cte::TCTe* cte : carregar_ctes(dispatcher, xml))
    if (cte->ide.mod == dfe::TModeloCTe::moGTVe) throw dfe::ECTeException(msg::k_dacte_gtve);
  // The DACTE is made from the engine's loaded collection; the vector above served only for the
  // model check.
  return GeradorPdf().Dacte(dispatcher.CTe(), opcoes_pdf(dispatcher));
}

TPdfGerado damdfe_pdf(TDispatcher& dispatcher, const std::string& xml) {
  // The returned list is unused; only the load and its throw when no MDF-e is found matter here.
  carregar_mdfes(dispatcher, xml);
  return GeradorPdf().Damdfe(dispatcher.MDFe(), opcoes_pdf(dispatcher));
}

TPdfGerado evento_pdf(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml) {
  const auto ctes = carregar_ctes(dispatcher, cte_xml);
  return GeradorPdf().EventoCTe(dispatcher.CTe(), opcoes_pdf(dispatcher), ctes, evento_xml);
}

} // namespace

void GeraDacteXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  // The PDF result is discarded, and the file written to disk is what remains.
  dacte_pdf(dispatcher, CarregarDocumento(entrada, 1)->GetXml());
}

void GeraDamdfeXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  damdfe_pdf(dispatcher, CarregarDocumento(entrada, 1)->GetXml());
}

void ImprimeEventoCTe(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  const std::string cte = CarregarDocumento(entrada, 1)->GetXml();
  const std::string evento = CarregarDocumento(entrada, 2)->GetXml();
  // This command reports the event PDF paths, not their bytes.
  dispatcher.Response().SetValue(msg::k_campo_pdf_gerado, GeraArquivoEventoCTe(dispatcher, cte, evento));
}

std::string GeraDacte(TDispatcher& dispatcher, const std::string& xml) {
  return dacte_pdf(dispatcher, xml).bytes;
}

std::string GeraDamdfe(TDispatcher& dispatcher, const std::string& xml) {
  return damdfe_pdf(dispatcher, xml).bytes;
}

std::string GeraArquivoEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml) {
  return evento_pdf(dispatcher, cte_xml, evento_xml).arquivo;
}

std::string GeraPdfEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml) {
  // Each call runs the whole load and generation again, so calling this after GeraArquivoEventoCTe
  // writes the PDFs anew.
  return evento_pdf(dispatcher, cte_xml, evento_xml).bytes;
}

} // namespace dispatcher
