/*
 * Serves the IGeradorPdf requests by building a DACTE or DAMDFE report on the stack and setting it
 * to A4 with no preview or status window. The report is attached to the engine's document
 * collection for the one ImprimirPdf call, and the report's path and bytes are returned. The event
 * print reads the event XML first and prints through a fresh DACTE without attaching it. One
 * static instance serves both linked programs and the exported C entry point.
 */
#include "reports/gerador_pdf.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "reports/dacte_report.hpp"
#include "reports/damdfe_report.hpp"

#include <cstring>

namespace reports {
namespace {

// Attaches `componente` to the collection for the life of this object.
template <class Componente> class TComponenteAssociado {
public:
  // Keeps a reference to the collection's pointer field, so the destructor clears that same field.
  TComponenteAssociado(Componente*& campo, Componente& componente) : m_campo(campo) {
    m_campo = &componente;
  }
  // Clearing on destruction, also during unwinding when the print throws, leaves the collection
  // without a pointer to a report that no longer exists.
  ~TComponenteAssociado() { m_campo = nullptr; }
  // A copy would clear the field a second time, possibly after another report had been attached.
  TComponenteAssociado(const TComponenteAssociado&) = delete;
  TComponenteAssociado& operator=(const TComponenteAssociado&) = delete;

private:
  Componente*& m_campo;
};

// The settings the dispatcher gives every print (DACTE, DAMDFE).
template <class Report>
void preparar(Report& report, const TOpcoesPdf& opcoes) {
  report.MostraPreview = false;
  report.MostraStatus = false;
  report.TamanhoPapel = TTamanhoPapel::tpA4;
  report.Sistema = opcoes.sistema;
  report.PathPDF = opcoes.pasta;
}

// The DACTE component as the dispatcher sets it up.
TDACTeReport novo_dacte(dfe::cte::TCTeEngine& engine, const TOpcoesPdf& opcoes) {
  TDACTeReport dacte;
  dacte.SetCTeEngine(&engine);
  preparar(dacte, opcoes);
  return dacte;
}

class TGeradorPdf final : public IGeradorPdf {
public:
  std::string ResolverPastaPDF(const std::string& path) override { return reports::ResolverPastaPDF(path); }

  TPdfGerado Dacte(dfe::cte::TCTeEngine& engine, const TOpcoesPdf& opcoes) override {
    TDACTeReport dacte = novo_dacte(engine, opcoes);
    auto& conhecimentos = engine.Conhecimentos();
    // Named so the attachment lasts until the return; an unnamed temporary would detach before
    // ImprimirPdf runs.
    const TComponenteAssociado<dfe::cte::IDACTE> associado(conhecimentos.DACTE, dacte);
    conhecimentos.ImprimirPdf();
    return {dacte.ArquivoPDF(), dacte.BytesPDF()};
  }

  TPdfGerado Damdfe(dfe::mdfe::TMDFeEngine& engine, const TOpcoesPdf& opcoes) override {
    TDAMDFeReport damdfe;
    damdfe.SetMDFeEngine(&engine);
    preparar(damdfe, opcoes);
    auto& manifestos = engine.Manifestos();
    const TComponenteAssociado<dfe::mdfe::IDAMDFE> associado(manifestos.DAMDFE, damdfe);
    manifestos.ImprimirPdf();
    return {damdfe.ArquivoPDF(), damdfe.BytesPDF()};
  }

  TPdfGerado EventoCTe(dfe::cte::TCTeEngine& engine, const TOpcoesPdf& opcoes,
                       const std::vector<const dfe::cte::TCTe*>& ctes, const std::string& evento_xml) override {
    // The events are read before the report is built.
    const auto eventos = LerEventosCTe(evento_xml);
    TDACTeReport dacte = novo_dacte(engine, opcoes);
    dacte.ImprimirEVENTOPDF(eventos, ctes);
    return {dacte.ArquivoPDF(), dacte.BytesPDF()};
  }
};

} // namespace

IGeradorPdf& GeradorPdfDireto() {
  // Created on the first call and then shared by every caller, the exported entry point included.
  static TGeradorPdf gerador;
  return gerador;
}

} // namespace reports

// extern "C" and default visibility keep the name unmangled and exported, so it can be looked up
// by name in the loaded module.
extern "C" __attribute__((visibility("default"))) reports::IGeradorPdf* sefaz_monitor_gerador_pdf(const char* versao) {
  // A null version text or any text other than SEFAZ_VERSION gets null; the && keeps strcmp from
  // receiving a null pointer.
  return versao && std::strcmp(versao, SEFAZ_VERSION) == 0 ? &reports::GeradorPdfDireto() : nullptr;
}
