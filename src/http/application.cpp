/*
 * Runs the HTTP service. The constructor gives the server a callback into HandleRequest. Run
 * activates the server, then sleeps on a condition variable until Terminate sets the stop flag,
 * and then deactivates it. HandleRequest finds each request's handler (NotFound as fallback) and
 * tags the log scope with token and route. It then times the handler, records a metric, logs an
 * access line and flushes. HttpApplication publishes the running instance for "/stop".
 */
#include "http/application.hpp"

#include "http/messages.hpp"
#include "http/request_metrics.hpp"
#include "util/log_context.hpp"

#include <boost/asio/ip/address.hpp>
#include <spdlog/spdlog.h>

namespace http {

std::atomic<THTTPApplication*> HttpApplication{nullptr};

namespace {

const TRouteHandler k_not_found = &THTTPApplication::NotFound;

// The path goes into a log line: control characters (decoded escapes) become blanks.
std::string printable(std::string text) {
  // Only bytes below 32 become blanks: "a\nb" gives "a b"; DEL and bytes of 128 and above stay.
  for (auto& c : text)
    if (static_cast<unsigned char>(c) < 32)
      c = ' ';
  return text;
}

// True for an address only this machine reaches ("127.0.0.1", "::1").
bool loopback_only(const std::string& address) {
  boost::system::error_code ec;
  const auto parsed = boost::asio::ip::make_address(address, ec);
  return !ec && parsed.is_loopback();
}

} // namespace

THTTPApplication::THTTPApplication(const THTTPRouter& router, TServerLimits limits)
    : m_router(router), m_server([this](const THttpRequestInfo& in,
                                        THttpResponseInfo& out) { HandleRequest(in, out); },
                                 limits) {}

void THTTPApplication::SetPort(int port) {
  m_server.SetDefaultPort(static_cast<std::uint16_t>(port));
}

void THTTPApplication::Run() {
  m_server.Activate();
  // The warning appears only when both hold: the bound address is not loopback and the access
  // policy asks for no credential.
  if (!loopback_only(m_server.GetBindAddress()) &&
      !m_server.GetAccessPolicy().RequiresCredential())
    spdlog::warn(fmt::format(messages::k_aviso_sem_credencial, m_server.GetBindAddress()));
  Log(fmt::format(messages::k_servidor_iniciado, GetPort()));
  {
    std::unique_lock lock(m_mutex);
    // The flag is re-checked after every wake; wait_for returns at least each k_poll_interval even
    // without a notify.
    while (!m_stop_requested.load())
      m_wake.wait_for(lock, k_poll_interval);
  }
  m_server.Deactivate();
}

void THTTPApplication::Terminate() {
  std::lock_guard lock(m_mutex);
  // The flag is set under the mutex Run holds between its check and its wait, so the notify cannot
  // fall in that gap and be missed.
  m_stop_requested.store(true);
  m_wake.notify_all();
}

void THTTPApplication::Log(const std::string& text) {
  spdlog::info(text);
}

void THTTPApplication::HandleRequest(const THttpRequestInfo& request_info,
                                     THttpResponseInfo& response_info) {
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The lines logged while serving carry who asked and what.
  const util::TLogScope scope;
  TRequest request(request_info);
  TResponse response(response_info);
  std::string pattern;
  const TRouteHandler& handler = m_router.FindHandler(request, k_not_found, pattern);
  // `route` is both the metrics label and the log's "command" field.
  const std::string route = RouteLabel(pattern, request_info.path);
  if (const std::string token = request.GetHeader("X-Token-Emissor"); !token.empty())
    util::SetLogField("token", printable(token));
  util::SetLogField("command", route);
  try {
    handler(request, response);
  } catch (...) {
    RecordRequest(route, 500, seconds());
    throw;
  }
  const double elapsed = seconds();
  RecordRequest(route, response.GetStatus(), elapsed);
  util::SetLogNumber("duration_ms", elapsed * 1000);
  Log(fmt::format(messages::k_linha_acesso, request_info.remote_ip, request_info.method,
                  printable(request_info.path), response.GetStatus()));
  // Flush comes last, after the metric and the access line.
  response.Flush();
}

void THTTPApplication::NotFound(TRequest&, TResponse& response) {
  response.SetStatus(404);
}

} // namespace http
