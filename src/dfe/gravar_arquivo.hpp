#pragma once
// Writing a file so that readers see either the old content or the complete
// new one, never a half-written file.

#include <filesystem>
#include <string_view>

namespace dfe {

// Writes `conteudo` to a new file beside `destino`, flushes it to disk and
// renames it over `destino`. The folder must exist. Throws
// std::system_error (naming the path) on any failure and leaves no temporary
// file behind.
void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view conteudo);

struct TTemporariosRecuperados {
  int completados = 0; // processed documents put in place of an unprocessed one
  int removidos = 0;
};

// The temporary files GravarArquivoAtomico left under `pasta` (recursively)
// when its process ended before the rename (a crash, a kill): those of a
// process that no longer runs are removed, except a complete processed
// document (cteProc, cteOSProc, mdfeProc) whose destination does not hold
// one yet, which takes its place. Files of running processes are left
// alone. Never throws; an unreadable folder yields nothing.
TTemporariosRecuperados RecuperarTemporarios(const std::filesystem::path& pasta);

} // namespace dfe
