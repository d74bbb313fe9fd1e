#pragma once
// The HTTP/1.1 server: our own accept loop and per-connection loop on
// Boost.Beast. Each connection serves one request and is closed ("Connection:
// close"). Only GET, POST, HEAD, PUT and DELETE reach the handler; any other
// method, a request line that does not parse, or an "Authorization" scheme
// other than Basic closes the connection without a response. Every response
// carries the Server header and "Access-Control-Allow-Origin: *".
//
// Sockets are served asynchronously by one thread per core; handlers run on a
// TWorkerPool, so any number of slow handlers run at once.

#include "http/http_records.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace http {

// Fills the response of one request; what it throws becomes status 500 with
// the message as the body.
using THttpRequestHandler = std::function<void(const THttpRequestInfo&, THttpResponseInfo&)>;

struct TServerLimits {
  std::size_t max_header_bytes = 64 * 1024;           // request line and headers; 431 beyond
  std::uint64_t max_body_bytes = 64ull * 1024 * 1024; // 413 beyond
  std::chrono::milliseconds read_timeout{60'000};     // whole request; then dropped
  std::chrono::milliseconds write_timeout{60'000};
};

class THTTPServer {
public:
  explicit THTTPServer(THttpRequestHandler handler, TServerLimits limits = {});
  // Deactivates (without waiting for busy handlers).
  ~THTTPServer();
  THTTPServer(const THTTPServer&) = delete;
  THTTPServer& operator=(const THTTPServer&) = delete;

  // Address to listen on ("127.0.0.1", "0.0.0.0", "::"); port 0 picks a free one.
  void SetBindAddress(const std::string& address) { m_bind_address = address; }
  const std::string& GetBindAddress() const { return m_bind_address; }
  void SetDefaultPort(std::uint16_t port) { m_port = port; }
  // The configured port; once active, the port actually bound.
  std::uint16_t GetDefaultPort() const { return m_port; }

  // Binds, listens and starts serving. Throws std::runtime_error (a
  // boost::system::system_error) when the address is invalid or cannot be bound.
  void Activate();
  // Stops accepting, closes connections still reading their request, and waits
  // up to `grace` for requests being handled or answered to finish. Throws
  // std::runtime_error "Terminate Thread Timeout" when some are still busy then.
  void Deactivate(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
  bool Active() const { return m_core != nullptr; }

  struct Core;

private:
  THttpRequestHandler m_handler;
  TServerLimits m_limits;
  std::string m_bind_address = "127.0.0.1";
  std::uint16_t m_port = 8080;
  std::shared_ptr<Core> m_core;
};

} // namespace http
