#pragma once
// Modules of this program: shared objects that the executable loads on first
// use (the printing, the HTTPS transport), so that a start-up does not load
// the libraries only some commands need. A module takes the engine code it
// calls from the executable, which exports its symbols for it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace util {

// Where module `arquivo` may be, in order: beside the executable, then the
// installed library folder relative to it (/usr/bin -> /usr/lib/sefaz-monitor).
std::vector<std::filesystem::path> LocaisModulo(const char* arquivo);

// Why a module could not be used: the first place it was looked for, and the
// loader's error or the refusal of the last place that held one ("" when no
// place holds the file).
struct TFalhaModulo {
  std::string local;
  std::string erro;
};

// Loads the first module `arquivo` of LocaisModulo that the loader accepts
// (every symbol resolved now) and that `usar` accepts: `usar` gets the
// loader's handle and returns "" when it took what it needs from it, else why
// the module does not fit (it is then closed and the next place tried). A
// module used stays loaded for the life of the process. Returns false and
// fills `falha` when no place served.
bool CarregarModulo(const char* arquivo, const std::function<std::string(void* handle)>& usar,
                    TFalhaModulo& falha);

} // namespace util
