#pragma once
// What the command layer asks of the printing: the DACTE, DAMDFE and CT-e
// event PDFs of documents already loaded into an engine. This header names no
// cairo or pango type, so that the command layer can reach the printing
// through a module loaded on first use (the executable then starts without
// the PDF libraries) or, in tests, linked in directly.

#include <string>
#include <vector>

namespace dfe::cte {
class TCTeEngine;
struct TCTe;
} // namespace dfe::cte
namespace dfe::mdfe {
class TMDFeEngine;
}

namespace reports {

// The PDF written: its path ("PDF Gerado"; paths joined by CR LF for events)
// and the bytes this call rendered.
struct TPdfGerado {
  std::string arquivo;
  std::string bytes;
};

// How the dispatcher sets the printing up: A4, no preview, no status window.
struct TOpcoesPdf {
  std::string sistema; // the system's line printed on the documents
  std::string pasta;   // the PDF folder ("" for the default one)
};

class IGeradorPdf {
public:
  virtual ~IGeradorPdf() = default;
  // reports::ResolverPastaPDF.
  virtual std::string ResolverPastaPDF(const std::string& path) = 0;
  // The DACTE of every CT-e loaded in the engine's collection.
  virtual TPdfGerado Dacte(dfe::cte::TCTeEngine& engine, const TOpcoesPdf& opcoes) = 0;
  // The DAMDFE of every MDF-e loaded in the engine's collection.
  virtual TPdfGerado Damdfe(dfe::mdfe::TMDFeEngine& engine, const TOpcoesPdf& opcoes) = 0;
  // One PDF per event of `evento_xml`, paired with the CT-e of `ctes`.
  virtual TPdfGerado EventoCTe(dfe::cte::TCTeEngine& engine, const TOpcoesPdf& opcoes,
                               const std::vector<const dfe::cte::TCTe*>& ctes, const std::string& evento_xml) = 0;
};

// The printing of this library, for a program linked with it.
IGeradorPdf& GeradorPdfDireto();

} // namespace reports

// The module's entry point: the printing when the module was built with
// `versao` (the program's version), else null.
extern "C" reports::IGeradorPdf* sefaz_monitor_gerador_pdf(const char* versao);
