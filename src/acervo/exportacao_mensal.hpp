#pragma once
// The monthly export of an emitter's archive: one ZIP with the authorised
// documents it issued in a month and the events registered in that month, as
// the accountant receives them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace acervo {

struct TMes {
  int ano = 0;
  int mes = 0;
  // "AAAA-MM"
  std::string Texto() const;
};

// The month of "AAAA-MM" (year 2000 to 2099, month 01 to 12); empty for any other text.
std::optional<TMes> LerMes(std::string_view texto);

struct TResumoExportacao {
  int documentos = 0;
  int eventos = 0;
};

// Writes to `destino` (created or replaced) a ZIP of what the emitter folder
// `pasta_emissor` holds for the emitter `cnpj` (14 characters) in `mes`:
// - in "cte/" and "mdfe/", each processed document (cteProc, cteOSProc,
//   GTVeProc, cteSimpProc, mdfeProc) of that emitter issued in the month
//   whose protocol authorised it (100, 150);
// - in "eventos/", each processed event of a document of that emitter
//   registered (134, 135, 136) in the month.
// Entries keep their file names and are in name order. An empty
// `pasta_emissor` (an emitter with no folder) gives an empty archive. Files that are not
// regular files (links included) or do not read as such documents are left
// out. Throws std::runtime_error when the ZIP cannot be written.
TResumoExportacao ExportarMes(const std::filesystem::path& pasta_emissor, std::string_view cnpj, TMes mes,
                              const std::filesystem::path& destino);

} // namespace acervo
