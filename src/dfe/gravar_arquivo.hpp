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

} // namespace dfe
