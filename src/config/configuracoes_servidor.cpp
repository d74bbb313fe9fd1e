/*
 * Reads the settings file once and builds the HTTP service settings from its [Servidor] section.
 * The three list keys are split on commas, and the two numeric keys are clamped to a range.
 */
#include "config/configuracoes_servidor.hpp"

#include "config/ini_file.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace config {

namespace {

constexpr const char* k_servidor = "Servidor";
// More handler threads than this is a typing error, not a setting.
constexpr long long k_max_trabalhadores = 4096;
// A retention longer than a century keeps everything anyway.
constexpr long long k_max_retencao_dias = 36500;

// Splits on commas, drops items that are blank once trimmed, and keeps the rest trimmed; " a, ,b "
// gives {"a", "b"}.
std::vector<std::string> lista(const std::string& texto) {
  std::vector<std::string> itens;
  for (const auto& item : util::split(texto, ','))
    if (!util::trim_view(item).empty())
      itens.push_back(util::trim(item));
  return itens;
}

} // namespace

TConfiguracoesServidor TConfiguracoesServidor::Ler(const std::filesystem::path& arquivo) {
  const IniValues ini = IniFile(arquivo).Read();
  TConfiguracoesServidor c;
  const long long trabalhadores = ini.ReadInteger(k_servidor, "Trabalhadores", 0);
  // A zero, negative or unparsable value (ReadInteger falls back to 0) stays 0, and anything above
  // 4096 becomes 4096; 10000 gives 4096.
  c.Trabalhadores = trabalhadores > 0 ? static_cast<std::size_t>(
                                            std::min(trabalhadores, k_max_trabalhadores))
                                      : 0;
  c.HostsPermitidos = lista(ini.ReadString(k_servidor, "HostsPermitidos", ""));
  c.OrigensPermitidas = lista(ini.ReadString(k_servidor, "OrigensPermitidas", ""));
  c.Usuario = ini.ReadString(k_servidor, "Usuario", "");
  c.Senha = ini.ReadString(k_servidor, "Senha", "");
  c.MonitoramentoPermitido = lista(ini.ReadString(k_servidor, "MonitoramentoPermitido", ""));
  const long long retencao = ini.ReadInteger(k_servidor, "RetencaoTrocasDias", 0);
  // Same clamping for retention: 40000 days gives 36500, and -5 gives 0.
  c.RetencaoTrocasDias = retencao > 0 ? static_cast<int>(std::min(retencao, k_max_retencao_dias)) : 0;
  return c;
}

} // namespace config
