/*
 * Loads this program's modules with dlopen. LocaisModulo derives the candidate paths from where
 * the executable itself lives, and CarregarModulo tries them in order, leaving the last loader
 * error or refusal in `falha`.
 */
#include "util/modulo.hpp"

#include <dlfcn.h>

#include <system_error>

namespace util {

std::vector<std::filesystem::path> LocaisModulo(const char* arquivo) {
  std::error_code ec;
  const std::filesystem::path executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the /proc link the bare file name is the only candidate, so exists() checks it against
  // the working directory.
  if (ec) return {arquivo};
  const std::filesystem::path pasta = executavel.parent_path();
  return {pasta / arquivo, pasta.parent_path() / "lib" / "sefaz-monitor" / arquivo};
}

bool CarregarModulo(const char* arquivo, const std::function<std::string(void* handle)>& usar,
                    TFalhaModulo& falha) {
  const auto locais = LocaisModulo(arquivo);
  falha = TFalhaModulo{locais.front().string(), {}};
  for (const auto& local : locais) {
    std::error_code ec;
    if (!std::filesystem::exists(local, ec)) continue;
    // RTLD_NOW: a module that does not fit this executable fails here, not
    // in the middle of its first use.
    void* modulo = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
      const char* texto = dlerror();
      falha.erro = texto ? texto : local.string();
      continue;
    }
    // A refused module is closed before the next place is tried; an accepted handle is never
    // closed here.
    const std::string recusa = usar(modulo);
    if (recusa.empty()) return true;
    falha.erro = local.string() + ": " + recusa;
    dlclose(modulo);
  }
  return false;
}

} // namespace util
