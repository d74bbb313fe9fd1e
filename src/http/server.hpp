#pragma once
// The HTTP/1.1 server: our own accept loop and per-connection loop on
// Boost.Beast. Each connection serves one request and is closed ("Connection:
// close"). Only GET, POST, HEAD, PUT and DELETE reach the handler; any other
// method, a request line that does not parse, or an "Authorization" scheme
// other than Basic closes the connection without a response. Every response
// carries the Server header; "Access-Control-Allow-Origin" only names an
// allowed origin that the request came from (TAccessPolicy).
//
// Sockets are served asynchronously by one thread per core; handlers run on a
// bounded TWorkerPool (503 with Retry-After when it and its queue are full),
// except the paths set to run inline, which answer without waiting for a
// worker. Open connections are bounded below the descriptor limit: at the
// bound, the connection that has been reading its request longest is closed
// to make room.

#include "http/access_policy.hpp"
#include "http/http_records.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace http {

// Fills the response of one request; what it throws becomes status 500 with
// the message as the body.
using THttpRequestHandler = std::function<void(const THttpRequestInfo&, THttpResponseInfo&)>;

struct TServerLimits {
  std::size_t max_header_bytes = 64 * 1024;           // request line and headers; 431 beyond
  std::uint64_t max_body_bytes = 64ull * 1024 * 1024; // 413 beyond
  // From accepting a connection to the end of its headers; then dropped.
  std::chrono::milliseconds header_timeout{10'000};
  // Longest wait for the next bytes of a body or for the client to take more
  // of the answer; then dropped.
  std::chrono::milliseconds idle_timeout{30'000};
  std::size_t workers = 0;         // handler threads; 0: DefaultWorkers()
  std::size_t queue = 0;           // requests waiting for a worker; 0: 4 per worker
  std::size_t max_connections = 0; // 0: from the descriptor limit (ConnectionBound)
};

// Handler threads by default: 16 per core, from 32 to 256 (handlers mostly
// wait on the tax authority).
std::size_t DefaultWorkers();
// Open connections allowed when the process may hold `descriptors` files and
// `workers` handlers run: room is kept for what handlers open (certificates,
// documents, connections to the tax authority) and for the log; at least 16.
std::size_t ConnectionBound(std::uint64_t descriptors, std::size_t workers);

// Seconds a client told "busy" (503) is asked to wait ("Retry-After").
inline constexpr int k_retry_after_seconds = 5;

class THTTPServer {
public:
  explicit THTTPServer(THttpRequestHandler handler, TServerLimits limits = {});
  // Deactivates with no grace period (still joins every thread).
  ~THTTPServer();
  THTTPServer(const THTTPServer&) = delete;
  THTTPServer& operator=(const THTTPServer&) = delete;

  // Address to listen on ("127.0.0.1", "0.0.0.0", "::"); port 0 picks a free one.
  void SetBindAddress(const std::string& address) { m_bind_address = address; }
  const std::string& GetBindAddress() const { return m_bind_address; }
  void SetDefaultPort(std::uint16_t port) { m_port = port; }
  // The configured port; once active, the port actually bound.
  std::uint16_t GetDefaultPort() const { return m_port; }
  // Host, Origin and credential checks; by default localhost only, no
  // origin, no credential. Set before Activate.
  void SetAccessPolicy(TAccessPolicy policy) { m_policy = std::move(policy); }
  const TAccessPolicy& GetAccessPolicy() const { return m_policy; }
  // Decoded paths whose handler runs on the socket threads, never queued
  // behind busy workers: only for handlers that do no blocking work. Set
  // before Activate.
  void SetInlinePaths(std::vector<std::string> paths) { m_inline_paths = std::move(paths); }

  // Binds, listens and starts serving. Raises the soft descriptor limit to
  // the hard one. Throws std::runtime_error (a boost::system::system_error)
  // when the address is invalid or cannot be bound.
  void Activate();
  // Stops accepting, closes connections still reading their request, and waits
  // up to `grace` for requests being handled or answered to finish; then
  // drops requests still waiting for a worker and joins every thread, waiting
  // for handlers still running. Throws std::runtime_error "Terminate Thread
  // Timeout" when some requests were still busy after `grace`.
  void Deactivate(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
  bool Active() const { return m_core != nullptr; }

  struct Core;

private:
  THttpRequestHandler m_handler;
  TServerLimits m_limits;
  TAccessPolicy m_policy;
  std::vector<std::string> m_inline_paths;
  std::string m_bind_address = "127.0.0.1";
  std::uint16_t m_port = 8080;
  std::shared_ptr<Core> m_core;
};

} // namespace http
