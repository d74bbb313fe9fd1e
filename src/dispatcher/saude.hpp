#pragma once
// Whether the process can serve: what every command needs from disk, checked
// without calling the tax authority.

#include <filesystem>
#include <string>
#include <vector>

namespace dispatcher {

struct TVerificacao {
  std::string nome; // "schemas_cte", "servicos_cte", ...
  bool ok = false;
  std::string detalhe; // what was found, or why it fails
};

// The checks, in this order: the schema folders Schemas/CTe, Schemas/MDFe and
// Schemas/NFe under `pasta_trabalho` (present, holding .xsd files, every one
// of them a regular file that can be read), then the address tables of CT-e,
// MDF-e and NF-e (the replacement file beside the executable when there is
// one, readable and with at least one section; else the embedded table).
// Never throws.
std::vector<TVerificacao> VerificarSaude(const std::filesystem::path& pasta_trabalho);

// Makes the metric families of the exchanges with the tax authority known to
// the registry before the first exchange, so that they are listed (empty) from
// the start.
void DeclararMetricas();

} // namespace dispatcher
