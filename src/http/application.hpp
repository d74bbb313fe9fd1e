#pragma once
// The running HTTP service: owns the server, hands every request to the router,
// logs one access line per handled request and runs until told to stop.

#include "http/router.hpp"
#include "http/server.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace http {

class THTTPApplication {
public:
  // Port 8080 on 127.0.0.1; `router` (not owned) must outlive the application.
  explicit THTTPApplication(const THTTPRouter& router = GlobalRouter(), TServerLimits limits = {});

  // The configured port; once listening, the port actually bound.
  int GetPort() const { return m_server.GetDefaultPort(); }
  void SetPort(int port);
  void SetBindAddress(const std::string& address) { m_server.SetBindAddress(address); }
  // Host, Origin and credential checks of every request; set before listening.
  void SetAccessPolicy(TAccessPolicy policy) { m_server.SetAccessPolicy(std::move(policy)); }
  // Who besides this machine may read "/health" and "/metrics".
  void SetMonitoringAccess(TMonitoringAccess access) { m_monitoring = std::move(access); }
  const TMonitoringAccess& GetMonitoringAccess() const { return m_monitoring; }
  // Paths answered without waiting for a worker (THTTPServer::SetInlinePaths).
  void SetInlinePaths(std::vector<std::string> paths) {
    m_server.SetInlinePaths(std::move(paths));
  }

  // Starts listening now (Run does it when it has not happened yet). Throws
  // when the address cannot be bound.
  void Activate() { m_server.Activate(); }
  // Listens, logs "Servidor HTTP iniciado na porta %d" (after a warning when
  // it listens beyond this machine without a credential), then checks the stop
  // flag every 3000 ms (Terminate also wakes it at once); stops the server and
  // returns. Throws when binding fails, and "Terminate Thread Timeout" when
  // requests are still busy 5000 ms after the server stopped listening.
  void Run();
  // Asks Run to stop; returns at once. Callable from any thread.
  void Terminate();
  bool StopRequested() const { return m_stop_requested.load(); }

  // Writes `text` to the log at INFO level.
  static void Log(const std::string& text);
  // The server's request handler: route, handler, access line, Flush. What the
  // route handler throws leaves here without an access line.
  void HandleRequest(const THttpRequestInfo& request_info, THttpResponseInfo& response_info);
  // The fallback route handler: status 404, no body.
  static void NotFound(TRequest& request, TResponse& response);

  static constexpr std::chrono::milliseconds k_poll_interval{3000};

private:
  const THTTPRouter& m_router;
  THTTPServer m_server;
  TMonitoringAccess m_monitoring;
  std::atomic<bool> m_stop_requested{false};
  std::mutex m_mutex;
  std::condition_variable m_wake;
};

// The running application; the "/stop" route calls Terminate on it.
extern std::atomic<THTTPApplication*> HttpApplication;

} // namespace http
