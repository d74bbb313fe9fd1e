/*
 * Turns the headers of one request into the config::IConfiguracoes settings that document
 * preparation and the dispatcher read. The constructor looks each header up once through FindValue
 * and stores its text, a parsed number or a mapped code. The getters then return those stored
 * values, with fixed defaults for an empty UF, MDF-e send mode or CT-e version. The API address
 * never comes from a header.
 */
#include "http/header_config.hpp"

#include <charconv>
#include <string_view>
#include <utility>

namespace http {

namespace {

// "X-Tipo-Emissao" 1..9 name teNormal, teContingencia, teSCAN, teDPEC, teFSDA,
// teSVCAN, teSVCRS, teSVCSP, teOffLine; the settings contract only tells
// contingency (teSVCRS, teOffLine) from normal emission.
// clang-format off
constexpr std::pair<std::string_view, std::string_view> k_tipos_emissao[] = {
  {"1", "Normal"}, {"2", "Normal"}, {"3", "Normal"}, {"4", "Normal"}, {"5", "Normal"},
  {"6", "Normal"}, {"7", "Contingencia"}, {"8", "Normal"}, {"9", "Contingencia"},
};
// clang-format on

std::string tipo_emissao(std::string_view header) {
  // The match against the table is exact and case-sensitive, so "07" or "7 " find nothing and fall
  // through to "Normal".
  for (const auto& [code, text] : k_tipos_emissao)
    if (code == header)
      return std::string(text);
  return "Normal";
}

int decimal_or_zero(std::string_view text) {
  int value = 0;
  // from_chars must consume the whole text: "12" gives 12 and "-3" gives -3, while "+3", "12a" or
  // a value beyond int give 0.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return (ec == std::errc{} && end == text.data() + text.size()) ? value : 0;
}

} // namespace

// Members are built in declaration order, each from one header; only the exact text "2" in
// X-Tipo-Ambiente yields 1, while absent, "1" or "02" yield 0.
THttpHeaderConfig::THttpHeaderConfig(const TNameValueList& headers)
    : m_versao_protocolo(decimal_or_zero(FindValue(headers, "X-Versao-Protocolo"))),
      m_token_emissor(FindValue(headers, "X-Token-Emissor")),
      m_uf(FindValue(headers, "X-UF-Emissor")),
      m_serie_certificado(FindValue(headers, "X-Serie-Certificado")),
      m_senha_certificado(FindValue(headers, "X-Senha-Certificado")),
      m_tipo_emissao(tipo_emissao(FindValue(headers, "X-Tipo-Emissao"))),
      m_versao_cte(FindValue(headers, "X-Versao-CTe")),
      m_ambiente(FindValue(headers, "X-Tipo-Ambiente") == "2" ? 1 : 0),
      m_modo_envio_mdfe(FindValue(headers, "X-Modo-Envio-MDFe")) {}

// The same base address as the settings file's default.
std::string THttpHeaderConfig::GetUrlApi() const {
  return config::TConfiguracoes::k_url_api_padrao;
}

std::string THttpHeaderConfig::GetModoEnvioMDFe() const {
  return m_modo_envio_mdfe.empty() ? config::k_modo_envio_mdfe_padrao : m_modo_envio_mdfe;
}

std::string THttpHeaderConfig::GetVersaoCTe() const {
  return m_versao_cte.empty() ? config::IConfiguracoes::k_versao_cte_padrao : m_versao_cte;
}

std::string THttpHeaderConfig::GetUF() const {
  return m_uf.empty() ? "MT" : m_uf;
}

} // namespace http
