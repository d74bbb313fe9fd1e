// Test programs exchange in process with the libcurl transport linked in: the
// module beside the executable needs the executable's exported engine code,
// which a test program does not export.
#include "dfe/ws/modulo_https.hpp"

namespace {
const bool g_registrado = (dfe::ws::DefinirFabricaTransporteHttps(&dfe::ws::FabricaTransporteHttpsDireta()), true);
}
