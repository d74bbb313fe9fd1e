#pragma once
// The schema base name of each service, with which the version of a request
// is refined to what the schema folder holds (xml::TListaSchemas).

#include <string>
#include <string_view>

namespace dfe::ws {

// Schema base name of the service `servico` of the address table
// ("CTeStatusServico" → "consStatServCTe"); empty when it has none.
std::string SchemaDoServico(std::string_view servico);

} // namespace dfe::ws
