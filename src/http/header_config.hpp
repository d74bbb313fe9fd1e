#pragma once
// The settings of one request, from its "X-" headers.

#include "config/configuracoes.hpp"
#include "http/http_records.hpp"

#include <string>

namespace http {

class THttpHeaderConfig : public config::IConfiguracoes {
public:
  // Reads "X-Versao-Protocolo", "X-Token-Emissor", "X-UF-Emissor",
  // "X-Serie-Certificado", "X-Senha-Certificado", "X-Tipo-Emissao",
  // "X-Tipo-Ambiente" and "X-Modo-Envio-MDFe" from `headers` (names in any case, first one wins; a
  // "X-Serie-Certificado", "X-Senha-Certificado", "X-Tipo-Emissao" and
  // "X-Tipo-Ambiente" and "X-Versao-CTe" from `headers` (names in any case, first one wins; a
  // missing header reads as empty text).
  explicit THttpHeaderConfig(const TNameValueList& headers);

  // The decimal integer; 0 when empty or not a number.
  int GetVersaoProtocolo() const override { return m_versao_protocolo; }
  std::string GetNumeroSerieCertificado() const override { return m_serie_certificado; }
  std::string GetSenhaCertificado() const override { return m_senha_certificado; }
  // 1 for "X-Tipo-Ambiente" 2 (homologation), else 0 (production).
  std::uint8_t GetAmbiente() const override { return m_ambiente; }
  // "Contingencia" for "X-Tipo-Emissao" 7 or 9, "Normal" otherwise.
  std::string GetTipoEmissao() const override { return m_tipo_emissao; }
  std::string GetTokenEmissor() const override { return m_token_emissor; }
  std::string GetUrlApi() const override;
  // The header's text, "MT" when empty.
  std::string GetUF() const override;
  // The header's text, "Sincrono" when empty.
  std::string GetModoEnvioMDFe() const override;
  // The header's text, "4.00" when empty.
  std::string GetVersaoCTe() const override;

private:
  int m_versao_protocolo = 0;
  std::string m_token_emissor;
  std::string m_uf;
  std::string m_serie_certificado;
  std::string m_senha_certificado;
  std::string m_tipo_emissao;
  std::string m_versao_cte;
  std::uint8_t m_ambiente = 0;
  std::string m_modo_envio_mdfe;
};

} // namespace http
