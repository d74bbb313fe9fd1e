/*
 * Loads the PDF module on first use and keeps its printing interface in an atomic pointer that
 * GeradorPdf reads without a lock. A mutex serializes the first load, so callers racing on it load
 * the module once. A failed load stores nothing, so the next call tries again. DefinirGeradorPdf
 * overwrites the pointer directly.
 */
#include "dispatcher/modulo_pdf.hpp"

#include "dfe/dfe_exception.hpp"
#include "dispatcher/messages.hpp"
#include "util/modulo.hpp"
#include "util/text.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace dispatcher {
namespace {

// Stays null until a load succeeds or a printing is set; acquire loads pair with release stores,
// so the object it points to is seen fully built.
std::atomic<reports::IGeradorPdf*> g_gerador{nullptr};
std::mutex g_carga;

// Loads the module (kept loaded for the life of the process) and returns its
// printing; throws with the loader's error when no place holds a usable one.
reports::IGeradorPdf* carregar_modulo() {
  reports::IGeradorPdf* gerador = nullptr;
  util::TFalhaModulo falha;
  const bool carregado = util::CarregarModulo(
      k_arquivo_modulo_pdf,
      [&](void* modulo) -> std::string {
        using TEntrada = reports::IGeradorPdf* (*)(const char*);
        auto entrada = reinterpret_cast<TEntrada>(dlsym(modulo, "sefaz_monitor_gerador_pdf"));
        gerador = entrada ? entrada(SEFAZ_VERSION) : nullptr;
        return gerador ? std::string() : util::replace_all(msg::k_modulo_pdf_outra_versao, "%s", SEFAZ_VERSION);
      },
      falha);
  if (carregado) return gerador;
  if (falha.erro.empty()) falha.erro = msg::k_modulo_pdf_nao_encontrado;
  throw dfe::EDFeException(
      util::replace_all(util::replace_all(msg::k_modulo_pdf_ausente, "%s", falha.local), "%e", falha.erro));
}

} // namespace

reports::IGeradorPdf& GeradorPdf() {
  if (reports::IGeradorPdf* gerador = g_gerador.load(std::memory_order_acquire)) return *gerador;
  const std::lock_guard<std::mutex> trava(g_carga);
  // Checked again under the lock, since another thread may have finished loading while this one
  // waited.
  if (reports::IGeradorPdf* gerador = g_gerador.load(std::memory_order_acquire)) return *gerador;
  reports::IGeradorPdf* gerador = carregar_modulo();
  g_gerador.store(gerador, std::memory_order_release);
  return *gerador;
}

void DefinirGeradorPdf(reports::IGeradorPdf* gerador) { g_gerador.store(gerador, std::memory_order_release); }

} // namespace dispatcher
