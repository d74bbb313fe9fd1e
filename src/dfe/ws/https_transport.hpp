#pragma once
// One HTTPS exchange with client-certificate authentication on libcurl, behind
// an interface so that callers can be tested with a fake transport.

#include "dfe/dfe_exception.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace dfe::crypto {
class TCredencialCliente;
}

namespace dfe::ws {

// Protocol set of the TLS connection.
enum class TVersaoTls { padrao, ssl2, ssl3, tls1, tls1_1, tls1_2, tls1_3 };

// Whether the transport may send a request a second time. libcurl sends a
// request again on a new connection when the kept one it was written to turns
// out closed before any answer came; that is harmless for a query and wrong for
// a request that changes state at the authority (reception, event, voiding),
// which may have been registered already.
enum class TReenvio { permitido, proibido };

// The Content-Type header value for `tipo`: "; charset=utf-8" added when `tipo`
// names no charset, and '; action="<soap_action>"' (SOAP 1.2) when there is an
// action and `tipo` names none; every parameter once.
std::string ContentTypeSoap(std::string_view tipo, std::string_view soap_action);

struct TRequisicaoHttps {
  std::string url;
  std::string body;         // POST when not empty, else GET
  std::string content_type; // sent through ContentTypeSoap
  std::string soap_action;  // "SOAPAction" in double quotes, when not empty
  std::string authorization;
  // Client certificate and key; null sends none.
  std::shared_ptr<const crypto::TCredencialCliente> credencial;
  TVersaoTls versao_tls = TVersaoTls::tls1_2;
  long timeout_ms = 5000; // name resolution, connection, each send and receive
  std::string proxy_host, proxy_port, proxy_user, proxy_pass;
  // proibido: written once, on a connection of its own, never repeated; a
  // lost answer is a failure of the exchange.
  TReenvio reenvio = TReenvio::permitido;
};

// A failed exchange: the library's code (0 when the server answered) and the
// HTTP status (0 when none was received).
struct EFalhaHttps : EDFeException {
  EFalhaHttps(const std::string& message, int codigo_interno, long status_http)
      : EDFeException(message), CodigoInterno(codigo_interno), StatusHttp(status_http) {}
  int CodigoInterno;
  long StatusHttp;
};

class ITransport {
public:
  virtual ~ITransport() = default;
  // Sends `req`; returns the response body for status 200, 201 or 202.
  // Throws EFalhaHttps "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s\r\n"
  // + description + "\r\n" + body on any other outcome.
  virtual std::string Enviar(const TRequisicaoHttps& req) = 0;
};

// libcurl over OpenSSL. The server is verified against the system trust
// store plus the PEM file named by DFE_CA_BUNDLE (chain, validity, host
// name); those roots are read once per process and shared by every
// connection, read again only when one of the files changes. The certificate
// and key go to OpenSSL from memory, never to a file.
// Connections are kept between exchanges only while the client certificate
// stays the same; a request with TReenvio::proibido never goes on a kept
// connection (libcurl repeats a request only on those). One exchange at a
// time per object.
class THttpsTransport : public ITransport {
public:
  THttpsTransport();
  ~THttpsTransport() override;
  THttpsTransport(const THttpsTransport&) = delete;
  THttpsTransport& operator=(const THttpsTransport&) = delete;

  std::string Enviar(const TRequisicaoHttps& req) override;

  // Largest response body accepted.
  static constexpr size_t k_max_resposta = 64u * 1024 * 1024;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Sets up libcurl for the process; called before threads start, and by the
// transport on first use.
void InitializeCurl();

} // namespace dfe::ws
