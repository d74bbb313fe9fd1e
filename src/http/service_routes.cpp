#include "http/api.hpp"
#include "http/application.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"
#include "http/openapi.hpp"
#include "http/system_info.hpp"

#include <boost/asio/ip/address.hpp>

#include <sstream>

namespace http {

namespace {

bool is_loopback(const std::string& ip) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(ip, ec);
  return !ec && address.is_loopback();
}

} // namespace

void HandleTest(TRequest& request, TResponse& response) {
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  response.SetText(std::string(messages::k_test_ok) + configuracoes.GetTokenEmissor());
}

void HandleStop(TRequest& request, TResponse& response) {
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
  response.SetBodyStream(std::make_unique<std::istringstream>(std::string(OpenApiJson())));
}

} // namespace http
