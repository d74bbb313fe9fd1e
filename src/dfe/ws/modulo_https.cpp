/*
 * Provides the HTTPS transport factory: either one set by DefinirFabricaTransporteHttps, or one
 * taken from a shared module loaded on first demand. The pointer sits in an atomic that is read
 * without a lock when it is already set. Loading happens under a mutex with a second check, so
 * several first callers load the module once. TTransporteHttpsModulo asks for the factory only at
 * its first Enviar.
 */
#include "dfe/ws/modulo_https.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/ws/https_transport_messages.hpp"
#include "util/modulo.hpp"
#include "util/text.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace dfe::ws {
namespace {

std::atomic<IFabricaTransporteHttps*> g_fabrica{nullptr};
std::mutex g_carga;

// Loads the module (kept loaded for the life of the process) and returns its
// factory; throws with the loader's error when no place holds a usable one.
IFabricaTransporteHttps* carregar_modulo() {
  IFabricaTransporteHttps* fabrica = nullptr;
  util::TFalhaModulo falha;
  const bool carregado = util::CarregarModulo(
      k_arquivo_modulo_https,
      [&](void* modulo) -> std::string {
        using TEntrada = IFabricaTransporteHttps* (*)(const char*);
        auto entrada = reinterpret_cast<TEntrada>(dlsym(modulo, "sefaz_monitor_transporte_https"));
        // The entry point gets the program's version and returns null for a module built for
        // another version. That null becomes this place's error text.
        fabrica = entrada ? entrada(SEFAZ_VERSION) : nullptr;
        return fabrica ? std::string()
                       : util::replace_all(std::string(msg::k_modulo_https_outra_versao), "%s", SEFAZ_VERSION);
      },
      falha);
  if (carregado) return fabrica;
  // An empty error means no place held the file.
  if (falha.erro.empty()) falha.erro = msg::k_modulo_https_nao_encontrado;
  throw EDFeException(util::replace_all(
      util::replace_all(std::string(msg::k_modulo_https_ausente), "%s", falha.local), "%e", falha.erro));
}

} // namespace

IFabricaTransporteHttps& FabricaTransporteHttps() {
  if (IFabricaTransporteHttps* fabrica = g_fabrica.load(std::memory_order_acquire)) return *fabrica;
  const std::lock_guard<std::mutex> trava(g_carga);
  // Checked again under the lock, because another thread may have stored the factory while this
  // one waited.
  if (IFabricaTransporteHttps* fabrica = g_fabrica.load(std::memory_order_acquire)) return *fabrica;
  IFabricaTransporteHttps* fabrica = carregar_modulo();
  // Stored only after a successful load; a throw leaves the pointer null, so the next call tries
  // again.
  g_fabrica.store(fabrica, std::memory_order_release);
  return *fabrica;
}

void DefinirFabricaTransporteHttps(IFabricaTransporteHttps* fabrica) {
  g_fabrica.store(fabrica, std::memory_order_release);
}

std::string TTransporteHttpsModulo::Enviar(const TRequisicaoHttps& req) {
  // The transport is made on the first exchange and kept for the later ones.
  if (!m_transporte) m_transporte = FabricaTransporteHttps().Novo();
  return m_transporte->Enviar(req);
}

} // namespace dfe::ws
