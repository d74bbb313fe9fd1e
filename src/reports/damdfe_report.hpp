#pragma once
// TDAMDFeReport: writes DAMDFE PDFs, one file per MDF-e, into the PDF folder.

#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/model/generated/mdfe_model.hpp"
#include "reports/dacte_report.hpp"
#include "reports/damdfe_mapping.hpp"

#include <string>
#include <vector>

namespace dfe::mdfe {
class TMDFeEngine;
}

namespace reports {

class TDAMDFeReport : public dfe::mdfe::IDAMDFE {
public:
  bool MostraPreview = true;
  bool MostraStatus = true;
  TTamanhoPapel TamanhoPapel = TTamanhoPapel::tpA4;
  std::string Sistema;
  std::string PathPDF;
  std::string NomeDocumento;
  std::string Logo, Usuario, Site, Email;
  bool ImprimeHoraSaida = false;
  std::string ImprimeHoraSaida_Hora;
  std::string Protocolo;
  bool Cancelada = false;
  bool Encerrado = false;
  bool ImprimeDadosExtras = false;
  bool ExibirMunicipioDescarregamento = false;

  // Binds the component to `engine`. Throws std::invalid_argument "DAMDFe deve
  // ser do tipo TMDFeEngine" for any other engine.
  void SetMDFeEngine(dfe::TDFeEngine* engine);
  dfe::mdfe::TMDFeEngine* MDFeEngine() const { return m_engine; }

  const std::string& ArquivoPDF() const { return m_arquivo; }
  // The bytes of the last PDF this object rendered (the file of that name may
  // since hold another request's rendering).
  const std::string& BytesPDF() const { return m_bytes; }

  // Writes the DAMDFE of `mdfe` and returns its path.
  std::string ImprimirDAMDFePDF(const dfe::mdfe::TMDFe& mdfe);
  // One PDF per MDF-e; throws "Nenhum relatorio foi inicializado." when empty.
  void ImprimirDAMDFePDF(const std::vector<const dfe::mdfe::TMDFe*>& mdfes);
  // As the MDF-e collection asks, once attached as its DAMDFE component:
  // every loaded MDF-e (ImprimirPdf), or one (Imprimir).
  void ImprimirDAMDFEPDF(const dfe::mdfe::TManifestos& manifestos) override;
  void ImprimirDAMDFE(const dfe::mdfe::TMDFe& mdfe) override { ImprimirDAMDFePDF(mdfe); }

private:
  dfe::mdfe::TMDFeEngine* m_engine = nullptr;
  std::string m_arquivo;
  std::string m_bytes;
};

} // namespace reports
