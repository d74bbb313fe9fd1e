#pragma once
// The version of a request as the schema folder allows it: the schema base
// name of each service, and the highest schema version in the folder that is
// not above the one asked.

#include <string>
#include <string_view>
#include <vector>

namespace dfe::ws {

// Schema base name of the service `servico` of the address table
// ("CTeStatusServico" → "consStatServCTe"); empty when it has none.
std::string SchemaDoServico(std::string_view servico);

class TVersoesSchema {
public:
  // The version of `base` in `pasta`: `pedida` itself when base_v<pedida>.xsd
  // is there (any case), else the highest version of a base_v*.xsd file that
  // is positive and not above `pedida`; 0 when none. The file list is read
  // once per folder.
  double Versao(const std::string& pasta, const std::string& base, double pedida);

private:
  std::string m_pasta;
  std::vector<std::string> m_arquivos;
  bool m_lida = false;
};

} // namespace dfe::ws
