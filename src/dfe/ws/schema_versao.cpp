#include "dfe/ws/schema_versao.hpp"

#include "dfe/ws/tabela_servicos.hpp"
#include "util/text.hpp"

#include <cstdlib>
#include <filesystem>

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
    if (nome == servico)
      return std::string(base);
  }
  return {};
}

double TVersoesSchema::Versao(const std::string& pasta, const std::string& base, double pedida) {
  if (base.empty())
    return 0;
  if (!m_lida || pasta != m_pasta) {
    m_pasta = pasta;
    m_arquivos.clear();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
      if (e.path().extension() == ".xsd")
        m_arquivos.push_back(e.path().filename().string());
    }
    m_lida = true;
  }
  const std::string candidato = base + "_v" + FormatarVersao(pedida) + ".xsd";
  for (const auto& a : m_arquivos) {
    if (util::iequals(a, candidato))
      return pedida;
  }
  const std::string prefixo = base + "_v";
  double melhor = 0;
  for (const auto& a : m_arquivos) {
    if (a.rfind(prefixo, 0) != 0 || a.size() < prefixo.size() + 4)
      continue;
    const std::string numero = a.substr(prefixo.size(), a.size() - prefixo.size() - 4);
    char* fim = nullptr;
    const double v = std::strtod(numero.c_str(), &fim);
    if (*fim != '\0')
      continue;
    if (v > 0 && v <= pedida + 1e-6 && v > melhor)
      melhor = v;
  }
  return melhor;
}

} // namespace dfe::ws
