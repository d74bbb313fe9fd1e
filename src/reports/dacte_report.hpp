#pragma once
// TDACTeReport: writes DACTE PDFs (one file per CT-e) and CT-e event PDFs
// (one file per event) into the PDF folder.

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/model/generated/cte_model.hpp"
#include "reports/dacte_mapping.hpp"
#include "reports/evento_cte.hpp"

#include <string>
#include <vector>

namespace dfe {
class TDFeEngine;
}
namespace dfe::cte {
class TCTeEngine;
}

namespace reports {

enum class TTamanhoPapel { tpA4, tpA4_2vias, tpA5 };

class TDACTeReport : public dfe::cte::IDACTE {
public:
  bool MostraPreview = true;
  bool MostraStatus = true;
  TTamanhoPapel TamanhoPapel = TTamanhoPapel::tpA4;
  std::string Sistema;
  std::string PathPDF;        // empty: the "pdf" folder beside the executable
  std::string NomeDocumento;  // replaces the computed file name
  std::string Logo, Usuario, Site, Email;
  bool ImprimirHoraSaida = false;
  TPosCanhoto PosCanhoto = TPosCanhoto::prCabecalho;
  bool ExibeResumoCanhoto = false;
  bool Cancelada = false;
  bool EPECEnviado = false;
  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;

  // Binds the component to `engine`. Throws std::invalid_argument "DACTE deve
  // ser do tipo TCTeEngine" for any other engine (the binding is kept).
  void SetCTeEngine(dfe::TDFeEngine* engine);
  dfe::cte::TCTeEngine* CTeEngine() const { return m_engine; }

  // Full path of the last PDF written ("PDF Gerado"); for events, all paths
  // joined by CR LF.
  const std::string& ArquivoPDF() const { return m_arquivo; }
  // The bytes of the last PDF this object rendered (the file of that name may
  // since hold another request's rendering).
  const std::string& BytesPDF() const { return m_bytes; }

  // Writes the DACTE of `cte` and returns its path.
  std::string ImprimirDACTEPDF(const dfe::cte::TCTe& cte);
  // One PDF per CT-e, in order; ArquivoPDF ends as the last. Throws
  // std::runtime_error "Nenhum relatorio foi inicializado." when `ctes` is empty.
  void ImprimirDACTEPDF(const std::vector<const dfe::cte::TCTe*>& ctes);
  // As the CT-e collection asks, once attached as its DACTE component: every
  // loaded CT-e (ImprimirPdf), or one (Imprimir).
  void ImprimirDACTEPDF(const dfe::cte::TConhecimentos& conhecimentos) override;
  void ImprimirDACTE(const dfe::cte::TCTe& cte) override { ImprimirDACTEPDF(cte); }
  // One PDF per event, each paired with the CT-e of `ctes` whose key equals
  // the event's key (or with `forcado` when given); ArquivoPDF receives all
  // paths joined by CR LF. Throws "Nenhum relatorio foi inicializado." when
  // there is no event.
  void ImprimirEVENTOPDF(const std::vector<TEventoCTeImpressao>& eventos,
                         const std::vector<const dfe::cte::TCTe*>& ctes, const dfe::cte::TCTe* forcado = nullptr);

  // The folder the PDFs go to, ending with "/".
  std::string PastaPDF() const;
  // The file name for `nome_padrao` after the NomeDocumento rule.
  std::string NomeArquivo(const std::string& nome_padrao) const;

private:
  dfe::cte::TCTeEngine* m_engine = nullptr;
  std::string m_arquivo;
  std::string m_bytes;
};

// The folder of the running executable followed by "pdf/" (used when PathPDF is
// empty); the folder named by the environment variable SEFAZ_PASTA_PDF instead
// when it is set (an installed service, whose executable's folder is read-only).
std::string PastaPDFPadrao();
// `path` trimmed, or PastaPDFPadrao() when empty; always ending with "/".
std::string ResolverPastaPDF(const std::string& path);
// `nome_documento` (with ".pdf" added when it has no extension) or `nome_padrao`.
std::string ResolverNomePDF(const std::string& nome_documento, const std::string& nome_padrao);

} // namespace reports
