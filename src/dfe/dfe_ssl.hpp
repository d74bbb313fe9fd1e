#pragma once
// The certificate facade of an engine: certificate source, password, proxy,
// time-outs and provider kinds, as the engine's configuration forwards them.

#include "dfe/senha_oculta.hpp"
#include "dfe/ssl_lib.hpp"

#include <string>

namespace dfe {

class TDFeSSL {
public:
  TDFeSSL() = default;
  virtual ~TDFeSSL() = default;
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // Certificate sources. Only one is kept at a time: a non-empty ArquivoPFX
  // clears NumeroSerie and DadosPFX; a non-empty DadosPFX clears ArquivoPFX,
  // URLPFX and NumeroSerie; a non-empty URLPFX clears NumeroSerie and
  // DadosPFX; a non-empty NumeroSerie clears ArquivoPFX, DadosPFX and URLPFX.
  const std::string& ArquivoPFX() const { return m_arquivoPFX; }
  void SetArquivoPFX(const std::string& v);
  // The PKCS#12 bytes themselves.
  const std::string& DadosPFX() const { return m_dadosPFX; }
  void SetDadosPFX(const std::string& v);
  const std::string& URLPFX() const { return m_urlPFX; }
  void SetURLPFX(const std::string& v);
  // Stored without blanks, upper-cased and trimmed.
  const std::string& NumeroSerie() const { return m_numeroSerie; }
  void SetNumeroSerie(const std::string& v);
  // Password of the PKCS#12 or PIN of a token, held obscured (TSenhaOculta).
  std::string Senha() const { return m_senha.Get(); }
  void SetSenha(const std::string& v);

  const std::string& ProxyHost() const { return m_proxyHost; }
  void SetProxyHost(const std::string& v) { m_proxyHost = v; }
  const std::string& ProxyPort() const { return m_proxyPort; }
  void SetProxyPort(const std::string& v) { m_proxyPort = v; }
  const std::string& ProxyUser() const { return m_proxyUser; }
  void SetProxyUser(const std::string& v) { m_proxyUser = v; }
  const std::string& ProxyPass() const { return m_proxyPass; }
  void SetProxyPass(const std::string& v) { m_proxyPass = v; }
  // HTTPS time-out in milliseconds.
  int TimeOut() const { return m_timeOut; }
  void SetTimeOut(int v) { m_timeOut = v; }
  bool TimeOutPorThread() const { return m_timeOutPorThread; }
  void SetTimeOutPorThread(bool v) { m_timeOutPorThread = v; }
  TSSLType SSLType() const { return m_sslType; }
  void SetSSLType(TSSLType v) { m_sslType = v; }

  TSSLCryptLib SSLCryptLib() const { return m_sslCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib v) { m_sslCryptLib = v; }
  TSSLHttpLib SSLHttpLib() const { return m_sslHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib v) { m_sslHttpLib = v; }
  TSSLXmlSignLib SSLXmlSignLib() const { return m_sslXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v) { m_sslXmlSignLib = v; }

  // Layout namespace of the engine's model (NamespaceDFe).
  const std::string& NameSpaceURI() const { return m_nameSpaceURI; }
  void SetNameSpaceURI(const std::string& v) { m_nameSpaceURI = v; }

private:
  std::string m_arquivoPFX;
  std::string m_dadosPFX;
  std::string m_urlPFX;
  std::string m_numeroSerie;
  TSenhaOculta m_senha;
  std::string m_proxyHost;
  std::string m_proxyPort;
  std::string m_proxyUser;
  std::string m_proxyPass;
  int m_timeOut = 5000;
  bool m_timeOutPorThread = false;
  TSSLType m_sslType = TSSLType::LT_all;
  TSSLCryptLib m_sslCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib m_sslHttpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib m_sslXmlSignLib = TSSLXmlSignLib::xsNone;
  std::string m_nameSpaceURI;
};

// A certificate serial number as stored: every blank removed, upper-cased.
std::string NormalizarNumeroSerie(const std::string& v);

} // namespace dfe
