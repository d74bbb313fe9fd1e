#pragma once
// The certificate facade of an engine: the certificate source and password,
// the certificate's data, the store listing, digests and RSA signatures, the
// HTTPS exchange and the XML signer, over the providers its kinds select.

#include "dfe/crypto/tipos.hpp"
#include "dfe/senha_oculta.hpp"
#include "dfe/ssl_lib.hpp"
#include "dfe/ws/https_transport.hpp"
#include "dfe/xml/signer.hpp"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace dfe::crypto {
class TDFeSSLCryptClass;
}
namespace dfe::ws {
class ITransport;
}

namespace dfe {

using crypto::TDadosCertificado;
using crypto::TListaCertificados;
using crypto::TSSLDgst;
using crypto::TSSLTipoCertificado;
using xml::TResultadoValidacao;

class TDFeSSL {
public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // Certificate sources. Only one is kept at a time: a non-empty ArquivoPFX
  // clears NumeroSerie and DadosPFX; a non-empty DadosPFX clears ArquivoPFX,
  // URLPFX and NumeroSerie; a non-empty URLPFX clears NumeroSerie and
  // DadosPFX; a non-empty NumeroSerie clears ArquivoPFX, DadosPFX and URLPFX.
  // A new non-empty source, or another Senha, releases a loaded certificate.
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
  // Restricts which certificate may be loaded: one whose CNPJ begins with
  // `raiz_cnpj` (when not empty) and whose serial number is `numero_serie`
  // (when not empty; compared as NumeroSerie stores it). Any other, or any at
  // all when both are empty, makes AbrirCertificado raise
  // EDFeException(`recusa`) without keeping it. An empty `recusa` lifts the
  // restriction.
  void RestringirCertificado(const std::string& raiz_cnpj, const std::string& numero_serie,
                             const std::string& recusa);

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
  // Run each exchange on its own thread, waiting at most TimeOut for it.
  bool TimeOutPorThread() const { return m_timeOutPorThread; }
  void SetTimeOutPorThread(bool v) { m_timeOutPorThread = v; }
  TSSLType SSLType() const { return m_sslType; }
  void SetSSLType(TSSLType v) { m_sslType = v; }
  // Digest of XML signatures and signed hashes (dgstSHA1).
  TSSLDgst SSLDgst() const { return m_sslDgst; }
  void SetSSLDgst(TSSLDgst v) { m_sslDgst = v; }
  // Present the certificate as TLS client certificate.
  bool UseCertificateHTTP() const { return m_useCertificateHTTP; }
  void SetUseCertificateHTTP(bool v) { m_useCertificateHTTP = v; }

  // Provider kinds; changing one replaces its provider at once. cryOpenSSL and
  // cryWinCrypt select TDFeOpenSSL; the HTTP kinds other than httpNone the
  // libcurl transport; xsLibXml2 the libxml2 signer.
  TSSLCryptLib SSLCryptLib() const { return m_sslCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return m_sslHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return m_sslXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);

  // Layout namespace of the engine's model (NamespaceDFe).
  const std::string& NameSpaceURI() const { return m_nameSpaceURI; }
  void SetNameSpaceURI(const std::string& v) { m_nameSpaceURI = v; }

  // --- Certificate ---------------------------------------------------------

  // Loads the certificate from the first non-empty source among URLPFX,
  // DadosPFX, ArquivoPFX and NumeroSerie, unless one is loaded. Throws
  // EDFeException with the provider's texts; a refused PIN also clears Senha.
  void AbrirCertificado();
  void FecharCertificado();
  bool CertificadoCarregado() const { return m_carregado; }
  // Fields of the record; each opens the certificate first when the record
  // has no serial yet.
  std::string CertNumeroSerie();
  util::TDateTime CertVencimento();
  std::string CertSubjectName();
  std::string CertIssuerName();
  std::string CertCertificadora();
  std::string CertCNPJ();
  std::string CertRazao();
  TSSLTipoCertificado CertTipo();
  // The record as it is, without loading.
  const TDadosCertificado& DadosDoCertificado() const { return m_dados; }
  // Fills ListaDeCertificados from the store (Tipo stays tpcDesconhecido).
  void LerCertificadosStore();
  const TListaCertificados& ListaDeCertificados() const { return m_lista; }
  // Class name of the crypto provider ("TDFeOpenSSL").
  std::string NomeProvedor() const;
  std::string VersaoBiblioteca();
  // Loads the certificate, acquires its private key (raising the key texts
  // when it cannot) and tells whether the key lives in hardware.
  bool ChavePrivadaAcessivel();

  // Digest of `data` (or, with `assinar`, its RSA signature with the
  // certificate's key) in output form 0 (hex), 1 (Base64) or 2 (raw bytes).
  std::string CalcHash(const std::string& data, TSSLDgst dgst, int forma = 0, bool assinar = false);
  // The same over a stream: null gives "Stream inválido", empty "Stream vazio".
  std::string CalcHash(std::istream* stream, TSSLDgst dgst, int forma = 0, bool assinar = false);
  // Checks `hash` (raw bytes: digest, or signature when `assinado`).
  bool ValidarHash(const std::string& data, TSSLDgst dgst, const std::string& hash, bool assinado = false);
  // Compares the root (first 8 digits) of a 14-digit document CNPJ with the
  // certificate's. Throws the CNPJ texts.
  void ConferirCNPJCertificado(const std::string& cnpj);

  // --- HTTPS -----------------------------------------------------------------

  // One HTTPS exchange (POST with a body, else GET); the response body.
  // An empty content type becomes "application/soap+xml; charset=utf-8".
  // Throws EDFeException with the transport's text. With TReenvio::proibido
  // the request is written at most once (see TReenvio).
  std::string EnviarRequisicao(const std::string& body, const std::string& url, const std::string& authorization,
                               const std::string& content_type, const std::string& soap_action,
                               ws::TReenvio reenvio = ws::TReenvio::permitido);
  // Replaces the transport (tests).
  void SetTransport(std::shared_ptr<ws::ITransport> transport);

  // --- XML -------------------------------------------------------------------

  // Signs `inf_element` of `xml` (document element `doc_element`) with the
  // certificate; a UTF-8 declaration of the input is kept as it was.
  std::string Assinar(const std::string& xml, const std::string& doc_element, const std::string& inf_element);
  TResultadoValidacao Validar(const std::string& xml, const std::string& schema_path);
  TResultadoValidacao ValidarAssinatura(const std::string& xml, const std::string& inf_element);

private:
  class SignerCrypto;
  void carregar_de_url();
  void carregar_de_arquivo();
  std::string enviar(const std::string& body, const std::string& url, const std::string& authorization,
                     const std::string& content_type, const std::string& soap_action, bool com_certificado,
                     ws::TReenvio reenvio = ws::TReenvio::permitido);

  std::string m_arquivoPFX;
  std::string m_dadosPFX;
  std::string m_urlPFX;
  std::string m_numeroSerie;
  std::string m_raizExigida;
  std::string m_serieExigida;
  std::string m_recusa;
  TSenhaOculta m_senha;
  std::string m_proxyHost;
  std::string m_proxyPort;
  std::string m_proxyUser;
  std::string m_proxyPass;
  int m_timeOut = 5000;
  bool m_timeOutPorThread = false;
  TSSLType m_sslType = TSSLType::LT_all;
  TSSLDgst m_sslDgst = TSSLDgst::dgstSHA1;
  bool m_useCertificateHTTP = true;
  TSSLCryptLib m_sslCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib m_sslHttpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib m_sslXmlSignLib = TSSLXmlSignLib::xsNone;
  std::string m_nameSpaceURI;

  std::unique_ptr<crypto::TDFeSSLCryptClass> m_crypt;
  std::shared_ptr<ws::ITransport> m_transport;
  bool m_transport_proprio = false;
  std::unique_ptr<xml::TDFeSSLXmlSignClass> m_signer;
  bool m_carregado = false;
  TDadosCertificado m_dados;
  TListaCertificados m_lista;
  std::mutex m_lock_envio; // one exchange at a time
};

// A certificate serial number as stored: every blank removed, upper-cased.
std::string NormalizarNumeroSerie(const std::string& v);

// Sets up OpenSSL and libxml2 for the process; call once from main before
// any thread starts (each also sets itself up on first use). libcurl, in the
// transport module, sets itself up on the first exchange.
void InicializarBibliotecas();

} // namespace dfe
