#pragma once
// Retention of the exchange files: every call to a web service leaves its
// request and answer in the emitter's folder ("<prefix>-ped-sta.xml",
// "<prefix>-sta.xml", "...-env-lot.xml", "...-rec.xml", with "-soap" for the
// envelopes and "-2", "-3"... when the name was taken). They are diagnostics:
// past the retention period they are removed. Documents, events, voidings
// and everything else stay; they are kept as long as the law requires.

#include <filesystem>
#include <string_view>

namespace acervo {

// Whether `nome` is the name of an exchange file.
bool ArquivoDeTroca(std::string_view nome);

struct TResumoRetencao {
  int removidos = 0;
  int falhas = 0; // files that could not be removed
};

// Removes the exchange files of `pasta_xml` and of each folder directly
// inside it (the emitter folders) last written `dias` days or more before
// `agora`. No link is followed; nothing else is touched. `dias` below 1
// removes nothing. Never throws for what it finds on disk.
TResumoRetencao ExpurgarTrocas(const std::filesystem::path& pasta_xml, int dias,
                               std::filesystem::file_time_type agora);

} // namespace acervo
