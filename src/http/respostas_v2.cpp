/*
 * Gives the /v2 handlers their JSON answers and checks: ResponderJson sets status and type and
 * sends the dumped body as a stream, ResponderErro wraps text as {"erro": text}, and ExigirMetodo
 * answers 405 itself, so a handler just returns on false.
 */
#include "http/respostas_v2.hpp"

#include "http/messages_jobs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace http {

void ResponderJson(TResponse& response, int status, const nlohmann::ordered_json& corpo) {
  response.SetStatus(status);
  response.SetContentType("application/json");
  response.SetBodyStream(std::make_unique<std::stringstream>(
      corpo.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)));
}

void ResponderErro(TResponse& response, int status, const std::string& texto) {
  ResponderJson(response, status, nlohmann::ordered_json{{"erro", texto}});
}

bool ExigirMetodo(TRequest& request, TResponse& response, std::string_view aceito) {
  if (request.GetMethod() == aceito)
    return true;
  ResponderErro(response, 405,
                fmt::format(fmt::runtime(messages::k_metodo_nao_aceito), request.GetMethod(), request.GetPath()));
  return false;
}

bool CaminhoExato(const TRequest& request, std::string_view prefixo, std::size_t segmentos) {
  const std::string& path = request.GetPath();
  std::string resto = path.substr(std::min(path.size(), prefixo.size()));
  while (!resto.empty() && resto.back() == '/')
    resto.pop_back();
  // Example: prefix "/v2/xml" and path "/v2/xml/abc/" trim to "/abc", one slash, so segmentos 1
  // matches.
  return static_cast<std::size_t>(std::count(resto.begin(), resto.end(), '/')) == segmentos &&
         (segmentos == 0 ? resto.empty() : resto.front() == '/');
}

} // namespace http
