/*
 * Maps a service name from the address table to its schema base name by scanning a fixed table in
 * order; a name that is not in the table gives an empty string.
 */
#include "dfe/ws/schema_versao.hpp"


namespace dfe::ws {

std::string SchemaDoServico(std::string_view servico) {
  // clang-format off
  static constexpr std::pair<std::string_view, std::string_view> k_schemas[] = {
    {"CTeStatusServico", "consStatServCTe"},  {"CTeConsultaProtocolo", "consSitCTe"},
    {"CTeConsultaCadastro", "consCad"},       {"CTeRecepcao", "CTe"},          {"CTeRecepcaoSinc", "CTe"},
    {"CTeRecepcaoOS", "CTeOS"},               {"CTeRecepcaoGTVe", "GTVe"},     {"CTeRetRecepcao", "consReciCTe"},
    {"CTeInutilizacao", "InutCTe"},           {"MDFeStatusServico", "consStatServMDFe"},
    {"MDFeConsultaProtocolo", "consSitMDFe"}, {"MDFeRecepcao", "MDFe"},        {"MDFeRecepcaoSinc", "MDFe"},
    {"MDFeRetRecepcao", "consReciMDFe"},      {"MDFeConsNaoEnc", "consMDFeNaoEnc"},
    {"NfeStatusServico", "consStatServ"},     {"NfeConsultaProtocolo", "consSitNFe"},
    {"NfeConsultaCadastro", "consCad"},
  };
  // clang-format on
  for (const auto& [nome, base] : k_schemas) {
    // The match is exact and case-sensitive: "NfeStatusServico" matches, while "NFeStatusServico"
    // does not. Several services share one base; for example, both CTeRecepcao and CTeRecepcaoSinc
    // give "CTe".
    if (nome == servico)
      return std::string(base);
  }
  return {};
}

} // namespace dfe::ws
