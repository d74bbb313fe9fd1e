#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/messages.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace http {

namespace {

// A token names one folder under "xml": no separators, no drive, no "." or "..".
bool plain_component(const std::string& text) {
  return text != "." && text != ".." && text.find_first_of("\\/:") == std::string::npos;
}

} // namespace

void HandleXml(TRequest& request, TResponse& response) {
  const THttpHeaderConfig configuracoes(request.GetHeaders());
  const std::string token = configuracoes.GetTokenEmissor();
  const std::string arquivo = request.GetPathParam("arquivo");
  const std::string shown = "xml/" + (token.empty() ? "" : token + "/") + arquivo;
  const std::filesystem::path path = std::filesystem::path("xml") / token / arquivo;

  std::error_code ec;
  if (!plain_component(token) || !plain_component(arquivo) ||
      !std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error(
        fmt::format(messages::k_erro_abrir_arquivo, shown, std::strerror(ENOENT)));
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open())
    throw std::runtime_error(
        fmt::format(messages::k_erro_abrir_arquivo, shown, std::strerror(errno)));
  response.SetContentType("application/xml");
  response.SetBodyStream(std::move(file));
}

} // namespace http
