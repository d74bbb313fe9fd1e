#pragma once
// A TLS server on 127.0.0.1 for the transport tests: requires a client
// certificate signed by the test CA, records each request and answers with a
// canned HTTP response (or never answers, for time-outs).

#include "test_pki.hpp"

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace test {

class ServidorTls {
public:
  // `resposta` gets the raw request and returns the raw HTTP response; an
  // empty response means "never answer".
  ServidorTls(const pki::Par& servidor, const pki::Par& ca_clientes,
              std::function<std::string(const std::string&)> resposta);
  ~ServidorTls();
  int porta() const { return m_porta; }
  std::string ultima_requisicao();
  // SHA-1 of the last client certificate, upper-case hex.
  std::string ultimo_cliente();
  // Whether the last connection resumed an earlier session.
  bool ultima_retomada();

private:
  void atender();
  std::function<std::string(const std::string&)> m_resposta;
  dfe::crypto::Owned<SSL_CTX, SSL_CTX_free> m_ctx;
  int m_socket = -1;
  int m_porta = 0;
  std::atomic<bool> m_parar{false};
  std::mutex m_mutex;
  std::string m_requisicao;
  std::string m_cliente;
  bool m_retomada = false;
  std::thread m_thread;
};

} // namespace test
