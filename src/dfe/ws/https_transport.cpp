#include "dfe/ws/https_transport.hpp"

#include "dfe/crypto/credencial.hpp"
#include "dfe/crypto/digest.hpp"
#include "dfe/crypto/openssl_init.hpp"
#include "dfe/crypto/pkcs11_store.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/ws/https_transport_messages.hpp"
#include "util/text.hpp"

#include <curl/curl.h>
#include <fmt/printf.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace dfe::ws {
namespace {

struct CurlEasyFree {
  void operator()(CURL* p) const noexcept { curl_easy_cleanup(p); }
};
struct CurlSlistFree {
  void operator()(curl_slist* p) const noexcept { curl_slist_free_all(p); }
};
using CurlPtr = std::unique_ptr<CURL, CurlEasyFree>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistFree>;

constexpr const char* k_user_agent = "Varnel DFe/1.0";

// clang-format off
constexpr std::pair<TVersaoTls, long> k_versoes[] = {
  {TVersaoTls::padrao, CURL_SSLVERSION_DEFAULT},
  {TVersaoTls::ssl2,   CURL_SSLVERSION_SSLv2},
  {TVersaoTls::ssl3,   CURL_SSLVERSION_SSLv3},
  {TVersaoTls::tls1,   long{CURL_SSLVERSION_TLSv1_0} | long{CURL_SSLVERSION_MAX_TLSv1_0}},
  {TVersaoTls::tls1_1, long{CURL_SSLVERSION_TLSv1_1} | long{CURL_SSLVERSION_MAX_TLSv1_1}},
  {TVersaoTls::tls1_2, long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2}},
  {TVersaoTls::tls1_3, long{CURL_SSLVERSION_TLSv1_3} | long{CURL_SSLVERSION_MAX_TLSv1_3}},
};
// clang-format on

long versao_curl(TVersaoTls v) {
  for (const auto& [versao, curl] : k_versoes)
    if (versao == v) return curl;
  return CURL_SSLVERSION_DEFAULT;
}

struct Corpo {
  std::string data;
  bool excedido = false;
};

size_t receber(char* ptr, size_t size, size_t nmemb, void* user) {
  auto* corpo = static_cast<Corpo*>(user);
  size_t n = size * nmemb;
  if (corpo->data.size() + n > THttpsTransport::k_max_resposta) {
    corpo->excedido = true;
    return 0; // aborts the transfer
  }
  corpo->data.append(ptr, n);
  return n;
}

// Gives up when no byte went either way for the time-out: every wait of the
// exchange (sending, the server's answer, each block of it) is bounded by
// TimeOut. libcurl's low-speed check cannot do this: its speed is averaged
// over a window that still holds the request just sent, so a silent server
// was waited for about twice as long.
struct Inatividade {
  std::chrono::milliseconds limite;
  std::chrono::steady_clock::time_point ultimo = std::chrono::steady_clock::now();
  curl_off_t recebidos = 0;
  curl_off_t enviados = 0;
  bool esgotado = false;
};

int vigiar(void* user, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t enviados) {
  auto* v = static_cast<Inatividade*>(user);
  const auto agora = std::chrono::steady_clock::now();
  if (recebidos != v->recebidos || enviados != v->enviados) {
    v->recebidos = recebidos;
    v->enviados = enviados;
    v->ultimo = agora;
    return 0;
  }
  v->esgotado = agora - v->ultimo >= v->limite;
  return v->esgotado ? 1 : 0; // non-zero aborts the transfer
}

// The trusted roots: the ones libcurl would load (its built-in CA file and
// folder) plus the PEM file named by DFE_CA_BUNDLE. Parsing the system bundle
// costs far more than the hand-shake, so one store is built and shared by
// every connection (OpenSSL locks it inside); it is rebuilt only when one of
// the files, or the DFE_CA_BUNDLE setting, changes. Sessions and connections
// are never shared: only the list of trusted certificates is.
struct StoreFree {
  void operator()(X509_STORE* p) const noexcept { X509_STORE_free(p); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

struct OrigemConfianca {
  std::string caminho;
  long long tamanho = -1; // -1: absent
  long long mtime_ns = 0;
  bool operator==(const OrigemConfianca&) const = default;
};

OrigemConfianca origem(const char* caminho) {
  OrigemConfianca o{caminho ? caminho : ""};
  struct stat st{};
  if (!o.caminho.empty() && ::stat(o.caminho.c_str(), &st) == 0) {
    o.tamanho = st.st_size;
    o.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return o;
}

struct PadroesCurl {
  std::string ca_file, ca_path;
};

// libcurl's built-in CA file and folder, the ones it loads when none is set.
const PadroesCurl& padroes_curl() {
  static const PadroesCurl padroes = [] {
    PadroesCurl p;
    CurlPtr curl{curl_easy_init()};
    char* valor = nullptr;
    if (curl && curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &valor) == CURLE_OK && valor) p.ca_file = valor;
    valor = nullptr;
    if (curl && curl_easy_getinfo(curl.get(), CURLINFO_CAPATH, &valor) == CURLE_OK && valor) p.ca_path = valor;
    return p;
  }();
  return padroes;
}

class TConfiancaCompartilhada {
public:
  static TConfiancaCompartilhada& instance() {
    static TConfiancaCompartilhada unica;
    return unica;
  }
  // The files the trust comes from as they are now (names, sizes, times):
  // what a TLS session was verified under.
  static std::string identidade() {
    std::string id;
    for (const OrigemConfianca& o : origens())
      id += o.caminho + '\n' + std::to_string(o.tamanho) + '\n' + std::to_string(o.mtime_ns) + '\n';
    return id;
  }
  // A new reference to the current store (the caller frees it), or null when
  // the DFE_CA_BUNDLE file cannot be read.
  X509_STORE* obter() {
    const PadroesCurl& padroes = padroes_curl();
    std::array<OrigemConfianca, 2> chave = origens();
    std::lock_guard lock(m_mutex);
    if (!m_store || chave != m_chave) {
      StorePtr store{construir(padroes, chave[1].caminho)};
      if (!store) return nullptr; // not kept: a mended file is read on the next connection
      m_store = std::move(store);
      m_chave = std::move(chave);
    }
    X509_STORE_up_ref(m_store.get());
    return m_store.get();
  }

private:
  static std::array<OrigemConfianca, 2> origens() {
    const char* bundle = std::getenv("DFE_CA_BUNDLE");
    return {origem(padroes_curl().ca_file.c_str()), origem(bundle && *bundle ? bundle : nullptr)};
  }
  static X509_STORE* construir(const PadroesCurl& padroes, const std::string& bundle) {
    StorePtr store{X509_STORE_new()};
    if (!store) return nullptr;
    // A missing or unreadable system file or folder is skipped, as libcurl does.
    if (!padroes.ca_file.empty() && X509_STORE_load_file(store.get(), padroes.ca_file.c_str()) != 1) ERR_clear_error();
    if (!padroes.ca_path.empty() && X509_STORE_load_path(store.get(), padroes.ca_path.c_str()) != 1) ERR_clear_error();
    if (!bundle.empty() && X509_STORE_load_file(store.get(), bundle.c_str()) != 1) {
      ERR_clear_error();
      return nullptr;
    }
    return store.release();
  }

  std::mutex m_mutex;
  StorePtr m_store;
  std::array<OrigemConfianca, 2> m_chave;
};

// Puts the shared trust store in place of the empty one libcurl made (keeping
// the verification flags libcurl set on it), and hands the client certificate
// and key to OpenSSL.
CURLcode preparar_ssl(CURL*, void* ssl_ctx, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  const auto* cred = static_cast<const crypto::TCredencialCliente*>(user);
  X509_STORE* store = TConfiancaCompartilhada::instance().obter();
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  const unsigned long flags = X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(SSL_CTX_get_cert_store(ctx)));
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), flags);
  SSL_CTX_set_cert_store(ctx, store); // takes the reference obter() gave
  if (cred && cred->certificado()) {
    if (SSL_CTX_use_certificate(ctx, cred->certificado()) != 1 ||
        (cred->chave() && SSL_CTX_use_PrivateKey(ctx, cred->chave()) != 1)) {
      ERR_clear_error();
      return CURLE_SSL_CERTPROBLEM;
    }
  }
  return CURLE_OK;
}

// TLS sessions kept per client certificate, so that the next exchange of the
// same emitter (the next request, another engine) resumes the session in
// place of a full hand-shake. A resumed session authenticates as the
// certificate of the hand-shake that made it, and libcurl cannot tell client
// certificates apart (ours go in through preparar_ssl): each certificate has
// its own libcurl share of sessions, never used with another. A resumed
// session skips the server's verification too: a change of the trusted
// roots starts new shares. At most
// k_max_certificados are kept, each for k_validade; libcurl keeps a few
// sessions per share. Only sessions are shared: a connection is never taken
// over from another transport.
class TSessoesTls {
public:
  struct Compartilhamento {
    Compartilhamento() : share(curl_share_init()) {
      if (!share) return;
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, travar);
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, destravar);
      curl_share_setopt(share, CURLSHOPT_USERDATA, this);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Compartilhamento() {
      if (share) curl_share_cleanup(share);
    }
    Compartilhamento(const Compartilhamento&) = delete;
    Compartilhamento& operator=(const Compartilhamento&) = delete;

    CURLSH* share;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> travas;

  private:
    static void travar(CURL*, curl_lock_data data, curl_lock_access, void* user) {
      static_cast<Compartilhamento*>(user)->travas[static_cast<std::size_t>(data)].lock();
    }
    static void destravar(CURL*, curl_lock_data data, void* user) {
      static_cast<Compartilhamento*>(user)->travas[static_cast<std::size_t>(data)].unlock();
    }
  };

  static constexpr std::size_t k_max_certificados = 256;
  static constexpr std::chrono::minutes k_validade{60};

  static TSessoesTls& instance() {
    static TSessoesTls unica;
    return unica;
  }

  // The share of `impressao` (a client certificate's fingerprint, "" for
  // exchanges without one, with the trust's identity), made when there is
  // none or it is too old.
  std::shared_ptr<Compartilhamento> obter(const std::string& impressao) {
    const auto agora = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    for (auto it = m_entradas.begin(); it != m_entradas.end(); ++it) {
      if (it->impressao != impressao) continue;
      if (agora - it->criado < k_validade) {
        m_entradas.splice(m_entradas.begin(), m_entradas, it);
        return it->compartilhamento;
      }
      m_entradas.erase(it);
      break;
    }
    auto novo = std::make_shared<Compartilhamento>();
    if (!novo->share) return nullptr;
    m_entradas.push_front(Entrada{impressao, novo, agora});
    if (m_entradas.size() > k_max_certificados) m_entradas.pop_back();
    return novo;
  }

private:
  struct Entrada {
    std::string impressao;
    std::shared_ptr<Compartilhamento> compartilhamento;
    std::chrono::steady_clock::time_point criado;
  };
  std::mutex m_mutex;
  std::list<Entrada> m_entradas; // most recently used first
};

[[noreturn]] void falhar(CURLcode code, long status, const std::string& url, const std::string& descricao,
                         const std::string& body) {
  throw EFalhaHttps(fmt::sprintf(std::string(msg::k_falha_requisicao), static_cast<int>(code),
                                 static_cast<int>(status), url) +
                        "\r\n" + descricao + "\r\n" + body,
                    static_cast<int>(code), status);
}

} // namespace

void InitializeCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    crypto::InitializeLibraries();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

struct THttpsTransport::Impl {
  // Declared before `curl`, which must leave the share before it goes.
  std::shared_ptr<TSessoesTls::Compartilhamento> sessoes;
  CurlPtr curl;
  std::string impressao; // client certificate of the connections kept by `curl`
};

THttpsTransport::THttpsTransport() : m_impl(std::make_unique<Impl>()) { InitializeCurl(); }
THttpsTransport::~THttpsTransport() = default;

std::string THttpsTransport::Enviar(const TRequisicaoHttps& req) {
  // Never reuse a connection or a session opened with another client
  // certificate, or verified under other trusted roots.
  const std::string impressao = (req.credencial ? req.credencial->impressao_digital() : std::string{}) + '\n' +
                                TConfiancaCompartilhada::identidade();
  if (!m_impl->curl || impressao != m_impl->impressao) {
    m_impl->curl.reset(curl_easy_init());
    m_impl->sessoes = TSessoesTls::instance().obter(impressao);
    m_impl->impressao = impressao;
  } else {
    curl_easy_reset(m_impl->curl.get());
  }
  CURL* curl = m_impl->curl.get();
  if (!curl) falhar(CURLE_FAILED_INIT, 0, req.url, fmt::sprintf(std::string(msg::k_falha_sessao), ""), "");
  // Without a share (out of memory) the exchange goes on with a full hand-shake.
  if (m_impl->sessoes) curl_easy_setopt(curl, CURLOPT_SHARE, m_impl->sessoes->share);

  char error_buffer[CURL_ERROR_SIZE] = {};
  Corpo corpo;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, req.url.rfind("https:", 0) == 0 ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, k_user_agent);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receber);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 32768L);
  // libcurl sends a request again only when it went on a reused connection
  // that closed before answering; a fresh connection is never retried.
  if (req.reenvio == TReenvio::proibido) curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);

  // Time-outs: connection (name resolution included), any stall while
  // sending or receiving, and the exchange as a whole (connection plus answer).
  Inatividade inatividade{std::chrono::milliseconds(req.timeout_ms)};
  if (req.timeout_ms > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, req.timeout_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 2 * req.timeout_ms);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, vigiar);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &inatividade);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }

  // TLS: protocol set, server verification, client certificate.
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, versao_curl(req.versao_tls));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr); // the shared store comes in preparar_ssl
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, preparar_ssl);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<crypto::TCredencialCliente*>(req.credencial.get()));

  if (!req.proxy_host.empty()) {
    std::string proxy = req.proxy_host;
    if (!req.proxy_port.empty() && req.proxy_port != "0" &&
        req.proxy_port.find_first_not_of("0123456789") == std::string::npos)
      proxy += ":" + req.proxy_port;
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!req.proxy_user.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, req.proxy_user.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, req.proxy_pass.c_str());
    }
  }

  CurlSlistPtr headers;
  auto header = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) falhar(CURLE_OUT_OF_MEMORY, 0, req.url, fmt::sprintf(std::string(msg::k_falha_cabecalho), ""), "");
    headers.release();
    headers.reset(next);
  };
  header("Content-Type: " + ContentTypeSoap(req.content_type, req.soap_action));
  header("Accept-Charset: utf-8");
  header("Expect:");
  if (!req.soap_action.empty()) header("SOAPAction: \"" + req.soap_action + "\"");
  if (!req.authorization.empty()) header("Authorization: " + req.authorization);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (!req.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  // A token key signs during the hand-shake; the token store serialises it.
  CURLcode code;
  {
    std::optional<std::lock_guard<std::mutex>> token_lock;
    if (req.credencial && req.credencial->token()) token_lock.emplace(crypto::TTokenStore::instance().mutex());
    code = curl_easy_perform(curl);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  std::string detalhe_prazo;
  if (code == CURLE_ABORTED_BY_CALLBACK && inatividade.esgotado) {
    code = CURLE_OPERATION_TIMEDOUT;
    detalhe_prazo = curl_easy_strerror(code);
  }
  if (code != CURLE_OK) {
    if (code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CACERT_BADFILE) m_impl->curl.reset();
    std::string detalhe = !detalhe_prazo.empty() ? detalhe_prazo : error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    if (corpo.excedido) detalhe = fmt::sprintf(std::string(msg::k_resposta_grande), static_cast<int>(k_max_resposta));
    falhar(code, status, req.url, fmt::sprintf(std::string(msg::k_descricao_erro), static_cast<int>(code), detalhe),
           corpo.data);
  }
  if (status < 200 || status > 202) falhar(code, status, req.url, "", corpo.data);
  return std::move(corpo.data);
}

std::string ContentTypeSoap(std::string_view tipo, std::string_view soap_action) {
  std::string out(util::trim_view(tipo));
  if (util::fold_case(out).find("charset=") == std::string::npos) out += "; charset=utf-8";
  if (!soap_action.empty() && util::fold_case(out).find("action=") == std::string::npos)
    out += "; action=\"" + std::string(soap_action) + "\"";
  return out;
}

} // namespace dfe::ws
