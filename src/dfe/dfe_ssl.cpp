/*
 * Implements TDFeSSL, the facade that ties a crypto provider, an XML signer and an HTTPS transport
 * to one certificate source. The setters keep one source active by clearing the others, and close
 * a loaded certificate when the source changes. AbrirCertificado loads lazily, trying the URL, raw
 * PFX bytes, the PFX file and the serial number in that order, then applies the optional
 * restriction and caches the certificate data in m_dados. Signing, keyed hashing, certificate
 * HTTPS and the Cert* getters open the certificate when needed. enviar builds one request from the
 * settings and runs it either inline or on a detached thread polled against the timeout, with
 * exchanges serialized by a lock.
 */
#include "dfe/dfe_ssl.hpp"

#include "dfe/crypto/certificado.hpp"
#include "dfe/crypto/dfe_openssl.hpp"
#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/openssl_init.hpp"
#include "dfe/crypto/pkcs11_store.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/dfe_ssl_messages.hpp"
#include "dfe/ws/https_transport.hpp"
#include "dfe/ws/metricas.hpp"
#include "dfe/ws/modulo_https.hpp"
#include "dfe/xml/libxml_init.hpp"
#include "util/arquivo.hpp"
#include "util/datetime.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <fmt/printf.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <istream>
#include <sstream>
#include <thread>

namespace dfe {
namespace {

namespace fs = std::filesystem;
namespace cmsg = crypto::msg;

// clang-format off
constexpr std::pair<TSSLType, ws::TVersaoTls> k_versoes_tls[] = {
  {TSSLType::LT_SSLv2,   ws::TVersaoTls::ssl2},
  {TSSLType::LT_SSLv3,   ws::TVersaoTls::ssl3},
  {TSSLType::LT_TLSv1,   ws::TVersaoTls::tls1},
  {TSSLType::LT_TLSv1_1, ws::TVersaoTls::tls1_1},
  {TSSLType::LT_TLSv1_2, ws::TVersaoTls::tls1_2},
  {TSSLType::LT_TLSv1_3, ws::TVersaoTls::tls1_3},
};
// clang-format on

// Any other value asked for SSL 2, SSL 3 and TLS 1.0, which OpenSSL no longer
// speaks; the library's own range stands in for it.
ws::TVersaoTls versao_tls(TSSLType t) {
  // A linear lookup; any type not in the table maps to padrao.
  for (const auto& [tipo, versao] : k_versoes_tls)
    if (tipo == t) return versao;
  return ws::TVersaoTls::padrao;
}

std::string ler_arquivo(const fs::path& path) {
  try {
    // The read failure is turned into EDFeException, so callers catch the one engine exception
    // type.
    return util::read_file(path);
  } catch (const util::FileError&) {
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_arquivo_nao_encontrado), path.string()));
  }
}

// Writes `bytes` to `path` for its owner only, replacing it whole.
void gravar_arquivo(const fs::path& path, const std::string& bytes) {
  try {
    // The write is atomic and owner-only. A failure is reported with the failing path taken from
    // the error itself.
    util::write_file_atomic(path, bytes, util::FileAccess::owner_only);
  } catch (const util::FileError& e) {
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_arquivo_nao_encontrado), e.Path.string()));
  }
}

bool escrito_hoje(const fs::path& path) {
  // The file-clock time is converted to system time and then to the local calendar, and only year
  // and day of year are compared. A file written at 23:59 yesterday gives false a minute later.
  auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(path));
  std::time_t escrito = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::time_t agora = std::time(nullptr);
  std::tm a{}, b{};
  localtime_r(&escrito, &a);
  localtime_r(&agora, &b);
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

} // namespace

// The facade's part of signing and verification, for the XML signer.
class TDFeSSL::SignerCrypto : public xml::ISignerCrypto {
public:
  // Holds a reference to the facade, so it is only created on the stack inside Assinar and
  // ValidarAssinatura.
  explicit SignerCrypto(TDFeSSL& ssl) : m_ssl(ssl) {}
  std::string Digest(std::string_view data, TSSLDgst dgst) override {
    // A plain digest needs no key, so the certificate is not opened.
    return m_ssl.m_crypt->CalcHash(data, dgst, false);
  }
  std::string Sign(std::string_view data, TSSLDgst dgst) override {
    // Signing needs the private key, so the certificate is opened first.
    m_ssl.AbrirCertificado();
    return m_ssl.m_crypt->CalcHash(data, dgst, true);
  }
  std::string CertificadoBase64() override {
    m_ssl.AbrirCertificado();
    return m_ssl.m_dados.CertificadoBase64;
  }
  bool VerificarAssinatura(std::string_view certificado, std::string_view data, TSSLDgst dgst,
                           std::string_view signature) override {
    // A provider of its own, so the facade's certificate stays as it is.
    crypto::TDFeOpenSSL publico;
    // Verification uses the certificate passed in, not the facade's loaded one.
    publico.CarregarCertificadoPublico(certificado);
    return publico.ValidarHash(data, dgst, signature, true);
  }

private:
  TDFeSSL& m_ssl;
};

void InicializarBibliotecas() {
  crypto::InitializeLibraries();
  xml::InitializeLibrary();
}

// Spaces and tabs are removed anywhere in the value, then the result is trimmed and uppercased.
// Example: " ab 12\tcd " gives "AB12CD".
std::string NormalizarNumeroSerie(const std::string& v) {
  std::string r;
  r.reserve(v.size());
  for (char c : v)
    if (c != ' ' && c != '\t') r.push_back(c);
  return util::upper_ascii(util::trim(r));
}

TDFeSSL::TDFeSSL()
    : m_crypt(std::make_unique<crypto::TDFeSSLCryptClass>()), m_signer(std::make_unique<xml::TDFeSSLXmlSignClass>()) {}

TDFeSSL::~TDFeSSL() {
  if (m_crypt) m_crypt->FecharCertificado();
}

// --- Settings ------------------------------------------------------------------

void TDFeSSL::SetArquivoPFX(const std::string& v) {
  // Each source setter closes only when a non-empty value differs from the current one; an empty
  // value just clears this source. The URL is kept here, because with both set, the file serves as
  // the URL's local copy.
  if (!v.empty() && v != m_arquivoPFX) FecharCertificado();
  m_arquivoPFX = v;
  if (v.empty()) return;
  m_numeroSerie.clear();
  m_dadosPFX.clear();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
  // Raw bytes replace every other source, the URL included.
  if (!v.empty() && v != m_dadosPFX) FecharCertificado();
  m_dadosPFX = v;
  if (v.empty()) return;
  m_arquivoPFX.clear();
  m_urlPFX.clear();
  m_numeroSerie.clear();
}

void TDFeSSL::SetURLPFX(const std::string& v) {
  if (!v.empty() && v != m_urlPFX) FecharCertificado();
  m_urlPFX = v;
  if (v.empty()) return;
  m_numeroSerie.clear();
  m_dadosPFX.clear();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
  // The comparison uses the normalized form, so "ab 12" and "AB12" count as the same serial and
  // cause no close.
  std::string serie = NormalizarNumeroSerie(v);
  if (!serie.empty() && serie != m_numeroSerie) FecharCertificado();
  m_numeroSerie = serie;
  if (m_numeroSerie.empty()) return;
  m_arquivoPFX.clear();
  m_dadosPFX.clear();
  m_urlPFX.clear();
}

void TDFeSSL::SetSenha(const std::string& v) {
  // The certificate is closed only when Set returns true.
  if (m_senha.Set(v)) FecharCertificado();
}

void TDFeSSL::RestringirCertificado(const std::string& raiz_cnpj, const std::string& numero_serie,
                                    const std::string& recusa) {
  // Closing makes the new restriction apply on the next open.
  FecharCertificado();
  m_raizExigida = raiz_cnpj;
  m_serieExigida = NormalizarNumeroSerie(numero_serie);
  m_recusa = recusa;
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) {
  // Returns early only when the same library is asked again and a provider exists. OpenSSL and
  // WinCrypt both get the OpenSSL provider.
  if (v == m_sslCryptLib && m_crypt) return;
  FecharCertificado();
  m_sslCryptLib = v;
  if (v == TSSLCryptLib::cryOpenSSL || v == TSSLCryptLib::cryWinCrypt)
    m_crypt = std::make_unique<crypto::TDFeOpenSSL>();
  else
    m_crypt = std::make_unique<crypto::TDFeSSLCryptClass>();
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) {
  m_sslHttpLib = v;
  // With httpNone no transport remains, and enviar then returns an empty answer.
  m_transport.reset();
  m_transport_proprio = false;
  if (v != TSSLHttpLib::httpNone) {
    m_transport = std::make_shared<ws::TTransporteHttpsModulo>();
    // The flag marks the transport as created here, which lets a thread timeout replace it. A
    // transport given through SetTransport is never replaced.
    m_transport_proprio = true;
  }
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  m_sslXmlSignLib = v;
  // Any value other than xsLibXml2 gets the generic signer.
  if (v == TSSLXmlSignLib::xsLibXml2)
    m_signer = std::make_unique<xml::TDFeSSLXmlSignLibXml2>();
  else
    m_signer = std::make_unique<xml::TDFeSSLXmlSignClass>();
}

void TDFeSSL::SetTransport(std::shared_ptr<ws::ITransport> transport) {
  m_transport = std::move(transport);
  m_transport_proprio = false;
}

// --- Certificate ---------------------------------------------------------------

void TDFeSSL::AbrirCertificado() {
  // Setters and FecharCertificado clear m_carregado, so a changed source is reloaded here.
  if (m_carregado) return;
  FecharCertificado();
  // A refusal message with neither a CNPJ root nor a serial refuses every certificate before
  // anything is loaded.
  if (!m_recusa.empty() && m_raizExigida.empty() && m_serieExigida.empty()) throw EDFeException(m_recusa);
  try {
    // Setters leave at most one source set, except URL plus file, where the file is the URL's
    // local copy.
    if (!m_urlPFX.empty()) {
      carregar_de_url();
    } else if (!m_dadosPFX.empty()) {
      m_crypt->CarregarCertificadoDeDadosPFX(m_dadosPFX, m_senha.Get());
    } else if (!m_arquivoPFX.empty()) {
      carregar_de_arquivo();
    } else if (!m_numeroSerie.empty()) {
      m_crypt->CarregarCertificadoDeNumeroSerie(m_numeroSerie, m_senha.Get());
    } else {
      throw EDFeException(std::string(cmsg::k_fonte_nao_especificada));
    }
    m_dados = m_crypt->LerDadosCarregados();
    // The CNPJ must start with the required root; an empty root matches any CNPJ. The serial is
    // checked only when one is required.
    if (!m_recusa.empty() && (m_dados.CNPJ.rfind(m_raizExigida, 0) != 0 ||
                              (!m_serieExigida.empty() && m_dados.NumeroSerie != m_serieExigida))) {
      FecharCertificado();
      throw EDFeException(m_recusa);
    }
  } catch (const crypto::EFalhaPIN&) {
    // The password is cleared on a PIN failure so the next attempt does not present the same one
    // again.
    m_senha.Set("");
    throw;
  }
  // Marked as loaded and registered only after every check has passed.
  m_carregado = true;
  ws::RegistrarCertificado(m_dados.NumeroSerie, m_dados.CNPJ, m_dados.Vencimento);
}

void TDFeSSL::carregar_de_arquivo() {
  if (!fs::exists(m_arquivoPFX))
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_arquivo_nao_encontrado), m_arquivoPFX));
  // The bytes become the source, as if DadosPFX had been set.
  m_dadosPFX = ler_arquivo(m_arquivoPFX);
  // The file's bytes now serve as the source, so later opens skip the disk.
  m_arquivoPFX.clear();
  m_urlPFX.clear();
  m_numeroSerie.clear();
  m_crypt->CarregarCertificadoDeDadosPFX(m_dadosPFX, m_senha.Get());
}

void TDFeSSL::carregar_de_url() {
  const std::string url = m_urlPFX;
  // A local copy valid for more than 15 days, or written today, is used as it is.
  std::string cnpj_local;
  // The return below leaves the local copy loaded, and AbrirCertificado then reads its data. An
  // unreadable or expiring copy is closed, but its CNPJ is remembered for the comparison below.
  if (!m_arquivoPFX.empty() && fs::exists(m_arquivoPFX)) {
    try {
      m_crypt->CarregarCertificadoDeDadosPFX(ler_arquivo(m_arquivoPFX), m_senha.Get());
      auto dados = m_crypt->LerDadosCarregados();
      cnpj_local = dados.CNPJ;
      bool hoje = escrito_hoje(m_arquivoPFX);
      if (dados.Vencimento > util::Now() + 15 || hoje) return;
    } catch (const EDFeException&) {
      // An unreadable copy is replaced below.
    }
    m_crypt->FecharCertificado();
  }
  std::string pfx;
  try {
    // The download sends no body and no client certificate, and goes through enviar so the proxy
    // and timeout settings apply.
    pfx = enviar("", url, "", "", "", false);
  } catch (const ws::EFalhaHttps& e) {
    // HTTP status errors get a message naming the status and URL; other transport failures
    // propagate as they are.
    if (e.StatusHttp != 0)
      throw EDFeException(fmt::sprintf(std::string(cmsg::k_http_erro_baixando), static_cast<int>(e.StatusHttp), url));
    throw;
  }
  try {
    // An empty download is thrown into the catch below, so it gets the same invalid-certificate
    // message as a PFX that fails to load.
    if (pfx.empty()) throw EDFeException("");
    m_crypt->CarregarCertificadoDeDadosPFX(pfx, m_senha.Get());
  } catch (const EDFeException&) {
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_certificado_url_invalido), url));
  }
  // A downloaded certificate must keep the CNPJ of the local copy whenever that copy could be
  // read.
  if (!cnpj_local.empty() && m_crypt->LerDadosCarregados().CNPJ != cnpj_local) {
    m_crypt->FecharCertificado();
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_cnpj_url_diferente), url));
  }
  // The download is written over the local copy only after every check has passed.
  if (!m_arquivoPFX.empty()) gravar_arquivo(m_arquivoPFX, pfx);
}

void TDFeSSL::FecharCertificado() {
  if (m_crypt) m_crypt->FecharCertificado();
  // Clearing the cached data makes the Cert* getters reopen the certificate.
  m_dados.Clear();
  m_carregado = false;
}

std::string TDFeSSL::CertNumeroSerie() {
  // Each getter opens the certificate only while no serial is cached, so after a close it reloads
  // on first use.
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.NumeroSerie;
}
util::TDateTime TDFeSSL::CertVencimento() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.Vencimento;
}
std::string TDFeSSL::CertSubjectName() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.SubjectName;
}
std::string TDFeSSL::CertIssuerName() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.IssuerName;
}
std::string TDFeSSL::CertCertificadora() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.Certificadora;
}
std::string TDFeSSL::CertCNPJ() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.CNPJ;
}
std::string TDFeSSL::CertRazao() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.Razao;
}
TSSLTipoCertificado TDFeSSL::CertTipo() {
  if (m_dados.NumeroSerie.empty()) AbrirCertificado();
  return m_dados.Tipo;
}

void TDFeSSL::LerCertificadosStore() {
  // Clearing first leaves the list empty if LerCertificadosStore throws.
  m_lista.clear();
  m_lista = m_crypt->LerCertificadosStore();
}

std::string TDFeSSL::NomeProvedor() const { return std::string(m_crypt->NomeClasse()); }

std::string TDFeSSL::VersaoBiblioteca() { return m_crypt->VersaoBiblioteca(); }

bool TDFeSSL::ChavePrivadaAcessivel() {
  // May throw, since opening applies every load and restriction check.
  AbrirCertificado();
  return m_crypt->ChavePrivadaAcessivel();
}

std::string TDFeSSL::CalcHash(const std::string& data, TSSLDgst dgst, int forma, bool assinar) {
  if (assinar) AbrirCertificado();
  // forma is passed on as a TFormaSaida. Only a signing hash opens the certificate.
  return crypto::formatar_saida(m_crypt->CalcHash(data, dgst, assinar), static_cast<crypto::TFormaSaida>(forma));
}

std::string TDFeSSL::CalcHash(std::istream* stream, TSSLDgst dgst, int forma, bool assinar) {
  if (!stream) throw EDFeException(std::string(cmsg::k_stream_invalido));
  std::ostringstream all;
  // The whole stream is read into memory; an empty stream is refused before hashing.
  all << stream->rdbuf();
  std::string data = all.str();
  if (data.empty()) throw EDFeException(std::string(cmsg::k_stream_vazio));
  return CalcHash(data, dgst, forma, assinar);
}

bool TDFeSSL::ValidarHash(const std::string& data, TSSLDgst dgst, const std::string& hash, bool assinado) {
  if (hash.empty()) throw EDFeException(std::string(cmsg::k_hash_vazio));
  if (assinado) AbrirCertificado();
  return m_crypt->ValidarHash(data, dgst, hash, assinado);
}

void TDFeSSL::ConferirCNPJCertificado(const std::string& cnpj) {
  std::string documento = util::alfanumericos(cnpj);
  // Only 14-character documents are checked; anything else returns without error, as does a
  // certificate CNPJ of another length.
  if (documento.size() != 14) return;
  std::string certificado = CertCNPJ();
  if (certificado.size() != 14) return;
  if (!crypto::cnpj_valido(documento))
    throw EDFeException(fmt::sprintf(std::string(cmsg::k_erro_cnpj_documento), std::string(cmsg::k_cnpj_invalido)));
  // Only the first 8 characters, the CNPJ root, are compared, so a branch of the certificate owner
  // passes.
  if (documento.compare(0, 8, certificado, 0, 8) != 0) throw EDFeException(std::string(cmsg::k_cnpj_diferente));
}

// --- HTTPS -----------------------------------------------------------------------

std::string TDFeSSL::EnviarRequisicao(const std::string& body, const std::string& url,
                                      const std::string& authorization, const std::string& content_type,
                                      const std::string& soap_action, ws::TReenvio reenvio) {
  // The certificate is opened before enviar reads ContextoCertificado from the provider.
  if (m_useCertificateHTTP) AbrirCertificado();
  return enviar(body, url, authorization, content_type, soap_action, m_useCertificateHTTP, reenvio);
}

std::string TDFeSSL::enviar(const std::string& body, const std::string& url, const std::string& authorization,
                            const std::string& content_type, const std::string& soap_action, bool com_certificado,
                            ws::TReenvio reenvio) {
  // Without a transport the result is an empty string, not an error.
  if (!m_transport) return {}; // httpNone performs no exchange
  ws::TRequisicaoHttps req;
  req.url = url;
  req.body = body;
  req.authorization = authorization;
  req.content_type = content_type.empty() ? std::string(msg_ssl::k_tipo_conteudo_padrao) : content_type;
  req.soap_action = soap_action;
  req.reenvio = reenvio;
  // The client credential is attached only for URLs starting with "https:".
  if (com_certificado && url.rfind("https:", 0) == 0) req.credencial = m_crypt->ContextoCertificado();
  req.versao_tls = versao_tls(m_sslType);
  req.timeout_ms = m_timeOut;
  req.proxy_host = m_proxyHost;
  req.proxy_port = m_proxyPort;
  req.proxy_user = m_proxyUser;
  req.proxy_pass = m_proxyPass;

  // The lock is held until return, timeout waiting included, so exchanges never overlap.
  std::lock_guard lock(m_lock_envio);
  // Without per-thread timeout, the transport's own timeout applies.
  if (!m_timeOutPorThread) return m_transport->Enviar(req);

  // The exchange on its own thread; the caller polls every 50 ms.
  struct Estado {
    std::atomic<bool> fim{false};
    std::string resposta;
    std::string erro;
    bool falhou = false;
  };
  // Shared state lets the detached thread write to memory that outlives this call after a timeout.
  auto estado = std::make_shared<Estado>();
  auto transport = m_transport;
  std::thread([estado, transport, req] {
    try {
      estado->resposta = transport->Enviar(req);
    } catch (const std::exception& e) {
      estado->erro = e.what();
      estado->falhou = true;
    }
    estado->fim = true;
  }).detach();
  // A negative timeout counts as zero, which times out at once unless the thread has already
  // finished. With 120 ms the state is checked after sleeps ending at 50, 100 and 150 ms.
  auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(m_timeOut, 0));
  while (!estado->fim && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!estado->fim) {
    // The late thread keeps its transport; the next exchange gets a new one.
    if (m_transport_proprio) m_transport = std::make_shared<ws::TTransporteHttpsModulo>();
    throw EDFeException(std::string(msg_ssl::k_timeout_thread));
  }
  // The thread's exception message is wrapped in an EDFeException.
  if (estado->falhou) throw EDFeException(fmt::sprintf(std::string(msg_ssl::k_erro_thread_envio), estado->erro));
  return estado->resposta;
}

// --- XML -------------------------------------------------------------------------

std::string TDFeSSL::Assinar(const std::string& xml, const std::string& doc_element,
                             const std::string& inf_element) {
  // A UTF-8 declaration of the input is the declaration of the result.
  std::string declaracao;
  // The input's UTF-8 declaration is captured whole, up to its "?>".
  if (xml::DeclaraUTF8(xml)) {
    size_t start = xml.find("<?");
    size_t end = xml.find("?>", start);
    if (start != std::string::npos && end != std::string::npos) declaracao = xml.substr(start, end + 2 - start);
  }
  SignerCrypto crypto(*this);
  std::string out = m_signer->Assinar(xml, doc_element, inf_element, crypto, m_sslDgst);
  if (declaracao.empty()) return out;
  // A different declaration at the start of the output is replaced; output with no declaration
  // gets the input's one prepended.
  if (out.rfind("<?", 0) == 0) {
    size_t end = out.find("?>");
    if (out.compare(0, end + 2, declaracao) != 0) out.replace(0, end + 2, declaracao);
    return out;
  }
  return declaracao + out;
}

TResultadoValidacao TDFeSSL::Validar(const std::string& xml, const std::string& schema_path) {
  return m_signer->Validar(xml, schema_path);
}

TResultadoValidacao TDFeSSL::ValidarAssinatura(const std::string& xml, const std::string& inf_element) {
  // The signature is checked with a provider loaded from the certificate passed to
  // VerificarAssinatura, so the facade's own certificate is untouched.
  SignerCrypto crypto(*this);
  return m_signer->ValidarAssinatura(xml, inf_element, crypto);
}

} // namespace dfe
