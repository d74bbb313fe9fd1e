/*
 * Handlers for the service's own routes: health, metrics, a test echo, stop, host information and
 * the OpenAPI document. Health and metrics first pass monitoring_allowed, which writes the 403
 * itself and returns false so the handler stops at once; stop accepts only loopback callers. Each
 * handler fills the response it is given with status, content type and a body stream, and JSON
 * bodies are dumped compactly with invalid UTF-8 replaced instead of throwing.
 */
#include "http/api.hpp"
#include "http/application.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"
#include "http/openapi.hpp"
#include "http/request_metrics.hpp"
#include "http/system_info.hpp"

#include "dispatcher/saude.hpp"
#include "util/metrics.hpp"

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace http {

namespace {

// Text that does not parse as an IPv4 or IPv6 address counts as not loopback; the error_code
// overload keeps make_address from throwing.
bool is_loopback(const std::string& ip) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(ip, ec);
  return !ec && address.is_loopback();
}

// Loopback always; others as the running application's settings say.
bool monitoring_allowed(TRequest& request, TResponse& response) {
  // With no application loaded, only loopback callers may monitor.
  const auto* application = HttpApplication.load();
  const bool allowed = application ? application->GetMonitoringAccess().Allows(request.GetRemoteIP())
                                   : is_loopback(request.GetRemoteIP());
  if (!allowed) {
    response.SetStatus(403);
    response.SetText(messages::k_monitoramento_nao_permitido);
  }
  return allowed;
}

} // namespace

void HandleHealth(TRequest& request, TResponse& response) {
  if (!monitoring_allowed(request, response))
    return;
  // The overall result is the AND of every check, so one failing check turns the answer into 503;
  // an empty list of checks gives ok and 200.
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  bool ok = true;
  for (const auto& v : dispatcher::VerificarSaude(std::filesystem::current_path())) {
    checks.push_back({{"name", v.nome}, {"ok", v.ok}, {"detail", v.detalhe}});
    ok = ok && v.ok;
  }
  const nlohmann::ordered_json body = {{"ok", ok}, {"checks", std::move(checks)}};
  response.SetStatus(ok ? 200 : 503);
  response.SetContentType("application/json");
  response.SetBodyStream(std::make_unique<std::stringstream>(
      body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

void HandleMetrics(TRequest& request, TResponse& response) {
  if (!monitoring_allowed(request, response))
    return;
  DeclareRequestMetrics();
  dispatcher::DeclararMetricas();
  response.SetContentType(std::string(util::metrics::k_content_type));
  response.SetBodyStream(std::make_unique<std::stringstream>(util::metrics::Registry().Render()));
}

void HandleTest(TRequest& request, TResponse& response) {
  // Appends the issuer token read from the request headers to the fixed test text.
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  response.SetText(std::string(messages::k_test_ok) + configuracoes.GetTokenEmissor());
}

void HandleStop(TRequest& request, TResponse& response) {
  // Loopback only, even where the monitoring settings admit other addresses; Terminate is asked
  // for only after the reply text is set, and only when an application is loaded.
  if (!is_loopback(request.GetRemoteIP())) {
    response.SetStatus(403);
    response.SetText(messages::k_stop_somente_local);
    return;
  }
  response.SetText(messages::k_stopping);
  if (auto* application = HttpApplication.load())
    application->Terminate();
}

void HandleInfo(TRequest&, TResponse& response) {
  // Reads the host now; the constructor throws when the memory figures cannot be read. Every line
  // ends in CRLF.
  const TSystemInfo info;
  auto text = std::make_unique<std::stringstream>();
  *text << messages::k_info_computer_name << info.ComputerName << "\r\n"
        << messages::k_info_os_version << info.OSVersion << "\r\n"
        << messages::k_info_total_memory << info.TotalMemory << "\r\n"
        << messages::k_info_free_memory << info.FreeMemory << "\r\n"
        << messages::k_info_disk_size << info.DiskSize << "\r\n"
        << messages::k_info_disk_free << info.DiskFree << "\r\n";
  response.SetContentType(std::string(k_text_plain));
  response.SetBodyStream(std::move(text));
}

void HandleOpenApi(TRequest&, TResponse& response) {
  response.SetContentType("application/json");
  // The OpenAPI text is copied into a stream that the response then holds.
  response.SetBodyStream(std::make_unique<std::istringstream>(std::string(OpenApiJson())));
}

} // namespace http
