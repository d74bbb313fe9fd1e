/*
 * Runs a single-thread TLS test server on a loopback port that the kernel picks. The constructor
 * builds a context that demands a client certificate issued by the given CA, binds and listens,
 * then starts atender on its own thread. atender serves one connection at a time: it reads one
 * HTTP request up to its Content-Length, and under m_mutex it stores the request, the client
 * fingerprint and the resumption flag that the getters read. It then writes whatever the callback
 * returns. The destructor sets m_parar, which the 100 ms poll loop checks, joins the thread and
 * only then closes the listening socket.
 */
#include "servidor_tls.hpp"

#include "dfe/crypto/certificado.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test {

ServidorTls::ServidorTls(const pki::Par& servidor, const pki::Par& ca_clientes,
                         std::function<std::string(const std::string&)> resposta)
    : m_resposta(std::move(resposta)), m_ctx(SSL_CTX_new(TLS_server_method())) {
  SSL_CTX_use_certificate(m_ctx.get(), servidor.cert.get());
  SSL_CTX_use_PrivateKey(m_ctx.get(), servidor.key.get());
  X509_STORE_add_cert(SSL_CTX_get_cert_store(m_ctx.get()), ca_clientes.cert.get());
  // With FAIL_IF_NO_PEER_CERT a client that sends no certificate fails SSL_accept. The only
  // accepted issuer is the one certificate added to the store above.
  SSL_CTX_set_verify(m_ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  static constexpr unsigned char k_contexto[] = "servidor-tls";
  // OpenSSL will not resume sessions under peer verification unless a session id context is set,
  // so without this ultima_retomada could never report a resumption.
  SSL_CTX_set_session_id_context(m_ctx.get(), k_contexto, sizeof k_contexto - 1);
  m_socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed addr leaves the port at 0, so the kernel picks a free one.
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_socket, 8) != 0)
    throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  // getsockname reads back the port the kernel chose, which porta() then reports.
  getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
  m_porta = ntohs(addr.sin_port);
  m_thread = std::thread([this] { atender(); });
}

ServidorTls::~ServidorTls() {
  m_parar = true;
  m_thread.join();
  close(m_socket);
}

std::string ServidorTls::ultima_requisicao() {
  std::lock_guard lock(m_mutex);
  return m_requisicao;
}

std::string ServidorTls::ultimo_cliente() {
  std::lock_guard lock(m_mutex);
  return m_cliente;
}

bool ServidorTls::ultima_retomada() {
  std::lock_guard lock(m_mutex);
  return m_retomada;
}

void ServidorTls::atender() {
  while (!m_parar) {
    pollfd p{m_socket, POLLIN, 0};
    // The 100 ms timeout lets the loop check m_parar about ten times a second even when no client
    // connects.
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept(m_socket, nullptr, nullptr);
    if (fd < 0) continue;
    timeval tv{5, 0};
    // A 5-second receive timeout makes SSL_accept and SSL_read give up on a silent client instead
    // of blocking the thread, and with it the destructor's join.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(m_ctx.get());
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      // need stays npos until the blank line ending the headers arrives, then becomes header
      // length plus body length. For example, "\r\n\r\n" found at 100 with "Content-Length: 20"
      // gives 100 + 4 + 20 = 124 bytes.
      size_t need = std::string::npos;
      while (request.size() < need) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
          size_t cl = request.find("Content-Length: ");
          // A Content-Length is used only if it appears before the header end. Without one the
          // body length is taken as 0.
          need = end + 4 + (cl != std::string::npos && cl < end ? std::stoul(request.substr(cl + 16)) : 0);
        }
      }
      {
        std::lock_guard lock(m_mutex);
        m_requisicao = request;
        X509* peer = SSL_get1_peer_certificate(ssl);
        // The client is recorded as its certificate fingerprint, or as an empty string when no
        // peer certificate is available.
        m_cliente = peer ? dfe::crypto::ler_dados_certificado(peer).ImpressaoDigital : "";
        m_retomada = SSL_session_reused(ssl) == 1;
        X509_free(peer);
      }
      std::string answer = m_resposta(request);
      if (answer.empty()) {
        while (!m_parar) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      } else {
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        SSL_shutdown(ssl);
      }
    }
    // Clearing the error queue keeps failures from one connection from showing up as errors on the
    // next.
    ERR_clear_error();
    SSL_free(ssl);
    close(fd);
  }
}

} // namespace test
