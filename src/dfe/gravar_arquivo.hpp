#pragma once
// Writing a file so that readers see either the old content or the complete
// new one, never a half-written file.

#include "util/arquivo.hpp"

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

// Writes `conteudo` under a name no other file has, never replacing one: the
// name `destino` when it is free, else the first free of "<stem>-2<ext>",
// "<stem>-3<ext>" ... (the numbers counted from `primeiro`, 1 standing for
// `destino` itself). The complete file is written under a temporary name and
// then renamed to the chosen name without replacing (linked, where the file
// system cannot rename so), which fails when the name exists, so two writers
// in the same instant never share a name. With `descarga` to_disk the file
// and the folder are flushed to disk; with none (the exchange files, kept for
// diagnosis) a reader still sees the complete file or none, but a crash of
// the machine may lose the latest ones. Returns the number used. Throws
// std::system_error (naming the path) on any failure, leaving no temporary
// file behind.
int GravarArquivoNovo(const std::filesystem::path& destino, std::string_view conteudo, int primeiro = 1,
                      util::FileFlush descarga = util::FileFlush::to_disk);

// `destino` with "-<numero>" before its extension; `destino` itself for 1 or less.
std::filesystem::path NomeNumerado(const std::filesystem::path& destino, int numero);

} // namespace dfe
