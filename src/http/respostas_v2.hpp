#pragma once
// The answers of the "/v2" routes: JSON bodies, errors as {"erro": text}
// (a failure's text goes through hide_server_paths first), and the checks of method and path that
// the prefix matching of the router leaves to them.

#include "http/request.hpp"
#include "http/response.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace http {

void ResponderJson(TResponse& response, int status, const nlohmann::ordered_json& corpo);
void ResponderErro(TResponse& response, int status, const std::string& texto);
// True when the request's method is `aceito`; else answered 405.
bool ExigirMetodo(TRequest& request, TResponse& response, std::string_view aceito);
// True when the path is `prefixo` followed by exactly `segmentos` more ("/x"),
// a trailing "/" allowed.
bool CaminhoExato(const TRequest& request, std::string_view prefixo, std::size_t segmentos);

} // namespace http
