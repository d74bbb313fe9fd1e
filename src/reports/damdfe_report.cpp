/*
 * Renders DAMDFE PDFs. A single MDF-e call copies the public settings into TDamdfeOpcoes, builds
 * the view, draws it, saves it under the PDF folder and keeps the path and bytes. The list and
 * collection calls run that call once per MDF-e, so afterwards ArquivoPDF holds the last file
 * written.
 */
#include "reports/damdfe_report.hpp"

#include "dfe/mdfe/mdfe_engine.hpp"
#include "reports/damdfe_layout.hpp"
#include "reports/messages.hpp"
#include "reports/report.hpp"
#include "util/text.hpp"

#include <stdexcept>

namespace reports {

void TDAMDFeReport::SetMDFeEngine(dfe::TDFeEngine* engine) {
  auto* mdfe = dynamic_cast<dfe::mdfe::TMDFeEngine*>(engine);
  // A null engine is accepted and unbinds. Any non-MDF-e engine throws and leaves the previous
  // binding in place.
  if (engine && !mdfe) throw std::invalid_argument(msg::k_damdfe_tipo);
  m_engine = mdfe;
}

std::string TDAMDFeReport::ImprimirDAMDFePDF(const dfe::mdfe::TMDFe& mdfe) {
  TDamdfeOpcoes o;
  o.Sistema = Sistema;
  o.Usuario = Usuario;
  o.Site = Site;
  o.Email = Email;
  o.Protocolo = Protocolo;
  o.Cancelada = Cancelada;
  o.Encerrado = Encerrado;
  o.ExibirMunicipioDescarregamento = ExibirMunicipioDescarregamento;
  const TDamdfeView view = MontarDamdfeView(mdfe, o);
  // Without a configured name, the file is called "<key>-mdfe.pdf".
  const std::string path = ResolverPastaPDF(PathPDF) + ResolverNomePDF(NomeDocumento, view.chave + "-mdfe.pdf");
  std::string bytes = DesenharDamdfe(view).bytes;
  SalvarArquivo(path, bytes);
  // Set only after the save succeeds, so a failed save leaves the previous path and bytes.
  m_arquivo = path;
  m_bytes = std::move(bytes);
  return path;
}

void TDAMDFeReport::ImprimirDAMDFEPDF(const dfe::mdfe::TManifestos& manifestos) {
  std::vector<const dfe::mdfe::TMDFe*> mdfes;
  for (std::size_t i = 0; i < manifestos.Count(); ++i)
    mdfes.push_back(&manifestos.Item(i).MDFe);
  ImprimirDAMDFePDF(mdfes);
}

void TDAMDFeReport::ImprimirDAMDFePDF(const std::vector<const dfe::mdfe::TMDFe*>& mdfes) {
  // Cleared first, so an empty list or an exception leaves no stale path.
  m_arquivo.clear();
  if (mdfes.empty()) throw std::runtime_error(msg::k_nenhum_relatorio);
  for (const dfe::mdfe::TMDFe* m : mdfes) ImprimirDAMDFePDF(*m);
}

} // namespace reports
