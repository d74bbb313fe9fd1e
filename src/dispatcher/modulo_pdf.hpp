#pragma once
// The PDF printing, reached through a module loaded on first use: the
// executable starts without cairo, pango, fontconfig, glib, zint and
// qrencode, which only the printing commands need.
//
// The module "sefaz-monitor-pdf.so" is looked for beside the executable, then
// in ../lib/sefaz-monitor/ from it (the installed library folder). A program
// that links the printing in (the tests) sets it with DefinirGeradorPdf.

#include "reports/gerador_pdf.hpp"

namespace dispatcher {

inline constexpr const char* k_arquivo_modulo_pdf = "sefaz-monitor-pdf.so";

// The printing: the one set, else the module, loaded once per process. Throws
// dfe::EDFeException (msg::k_modulo_pdf_ausente) when the module cannot be
// loaded; the next call tries again.
reports::IGeradorPdf& GeradorPdf();

// Uses `gerador` from now on instead of the module.
void DefinirGeradorPdf(reports::IGeradorPdf* gerador);

} // namespace dispatcher
