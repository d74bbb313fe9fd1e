#include "dispatcher/modulo_pdf.hpp"

#include "dfe/dfe_exception.hpp"
#include "dispatcher/messages.hpp"
#include "util/text.hpp"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace dispatcher {
namespace {

std::atomic<reports::IGeradorPdf*> g_gerador{nullptr};
std::mutex g_carga;

// Where the module may be: beside the executable, then the installed library
// folder relative to it (/usr/bin -> /usr/lib/sefaz-monitor).
std::vector<std::filesystem::path> locais_modulo() {
  std::error_code ec;
  const std::filesystem::path executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {k_arquivo_modulo_pdf};
  const std::filesystem::path pasta = executavel.parent_path();
  return {pasta / k_arquivo_modulo_pdf, pasta.parent_path() / "lib" / "sefaz-monitor" / k_arquivo_modulo_pdf};
}

// Loads the module (kept loaded for the life of the process) and returns its
// printing; throws with the loader's error when no place holds a usable one.
reports::IGeradorPdf* carregar_modulo() {
  const auto locais = locais_modulo();
  std::string erro;
  for (const auto& local : locais) {
    std::error_code ec;
    if (!std::filesystem::exists(local, ec)) continue;
    // RTLD_NOW: a module that does not fit this executable fails here, not
    // in the middle of a print.
    void* modulo = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
      const char* texto = dlerror();
      erro = texto ? texto : local.string();
      continue;
    }
    using TEntrada = reports::IGeradorPdf* (*)(const char*);
    auto entrada = reinterpret_cast<TEntrada>(dlsym(modulo, "sefaz_monitor_gerador_pdf"));
    if (reports::IGeradorPdf* gerador = entrada ? entrada(SEFAZ_VERSION) : nullptr) return gerador;
    erro = local.string() + ": " + util::replace_all(msg::k_modulo_pdf_outra_versao, "%s", SEFAZ_VERSION);
    dlclose(modulo);
  }
  if (erro.empty()) erro = msg::k_modulo_pdf_nao_encontrado;
  const std::string onde = locais.front().string();
  throw dfe::EDFeException(util::replace_all(util::replace_all(msg::k_modulo_pdf_ausente, "%s", onde), "%e", erro));
}

} // namespace

reports::IGeradorPdf& GeradorPdf() {
  if (reports::IGeradorPdf* gerador = g_gerador.load(std::memory_order_acquire)) return *gerador;
  const std::lock_guard<std::mutex> trava(g_carga);
  if (reports::IGeradorPdf* gerador = g_gerador.load(std::memory_order_acquire)) return *gerador;
  reports::IGeradorPdf* gerador = carregar_modulo();
  g_gerador.store(gerador, std::memory_order_release);
  return *gerador;
}

void DefinirGeradorPdf(reports::IGeradorPdf* gerador) { g_gerador.store(gerador, std::memory_order_release); }

} // namespace dispatcher
