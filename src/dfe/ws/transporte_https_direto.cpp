// The libcurl transport's factory: compiled with https_transport.cpp into the
// module sefaz-monitor-https.so and into the library that test programs link.
#include "dfe/ws/modulo_https.hpp"

#include <cstring>

namespace dfe::ws {
namespace {

class TFabricaCurl final : public IFabricaTransporteHttps {
public:
  std::unique_ptr<ITransport> Novo() override { return std::make_unique<THttpsTransport>(); }
};

} // namespace

IFabricaTransporteHttps& FabricaTransporteHttpsDireta() {
  static TFabricaCurl fabrica;
  return fabrica;
}

} // namespace dfe::ws

extern "C" __attribute__((visibility("default"))) dfe::ws::IFabricaTransporteHttps*
sefaz_monitor_transporte_https(const char* versao) {
  return versao && std::strcmp(versao, SEFAZ_VERSION) == 0 ? &dfe::ws::FabricaTransporteHttpsDireta() : nullptr;
}
