// Test programs print in process with the printing linked in: the module
// beside the executable needs the executable's exported engine code, which a
// test program does not export.
#include "dispatcher/modulo_pdf.hpp"
#include "reports/gerador_pdf.hpp"

namespace {
const bool g_registrado = (dispatcher::DefinirGeradorPdf(&reports::GeradorPdfDireto()), true);
}
