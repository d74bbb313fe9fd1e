/*
 * Loads the INI settings into members once, at construction. TipoEmissao and GravarEmAquivo are
 * the exceptions: they are asked of the INI reader each time they are requested.
 */
#include "config/configuracoes.hpp"

namespace config {

namespace {
constexpr const char* k_certificado = "Certificado";
constexpr const char* k_dados = "Dados";
constexpr const char* k_webservice = "WebService";
constexpr const char* k_log = "Log";
} // namespace

// LoadSettings runs in the constructor, so the members are filled before any getter runs.
TConfiguracoes::TConfiguracoes(std::filesystem::path arquivo, std::string arquivo_log, Debug debug)
    : m_ini(std::move(arquivo)), m_arquivo_log(std::move(arquivo_log)),
      m_debug(debug == Debug::yes) {
  LoadSettings();
}

void TConfiguracoes::LoadSettings() {
  IniValues ini = m_ini.Read();
  m_serie_certificado = ini.ReadString(k_certificado, "NumSerie", "");
  m_senha_certificado = ini.ReadString(k_certificado, "Senha", "");
  m_token_emissor = ini.ReadString(k_dados, "TokenCliente", "");
  m_url_api = ini.ReadString(k_dados, "URL_API", k_url_api_padrao);
  // Only 0 selects production. Any other number, like a missing or unreadable
  // value, means homologation: a typing error must never send documents to
  // production.
  m_ambiente = ini.ReadInteger(k_webservice, "Ambiente", k_homologacao) == k_producao
                   ? k_producao
                   : k_homologacao;
  m_uf = ini.ReadString(k_webservice, "UF", "");
  m_modo_envio_mdfe = ini.ReadString(k_webservice, "ModoEnvioMDFe", k_modo_envio_mdfe_padrao);
  m_versao_cte = ini.ReadString(k_webservice, "VersaoCTe", "");
  // The explicit check also covers a key that is present with an empty value.
  if (m_versao_cte.empty()) m_versao_cte = k_versao_cte_padrao;
}

// Read at each call, with "Normal" when the key is absent.
std::string TConfiguracoes::GetTipoEmissao() const {
  return m_ini.ReadString(k_webservice, "TipoEmissao", "Normal");
}

bool TConfiguracoes::GetGravarEmArquivo() const {
  // Only the value 1 enables it; 0, absence and any other number disable it.
  return m_ini.ReadInteger(k_log, "GravarEmAquivo", 0) == 1;
}

} // namespace config
