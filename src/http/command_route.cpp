#include "http/api.hpp"
#include "http/application.hpp"
#include "http/header_config.hpp"
#include "http/json_response.hpp"
#include "http/messages.hpp"
#include "http/server.hpp"

#include "dispatcher/dispatcher.hpp"

#include <memory>

namespace http {

namespace {

// "Comando: ", the command, a blank and the query as "name=value" lines, with
// every line break turned into a blank (the path and the query are decoded, so
// they may hold some). Only the query goes to the log: headers may carry the
// certificate password.
std::string command_line(const std::string& command, const TNameValueList& params) {
  std::string text = std::string(messages::k_comando) + command + " ";
  for (const auto& [name, value] : params)
    text.append(name).append("=").append(value).append("\r\n");
  for (auto& c : text)
    if (c == '\r' || c == '\n')
      c = ' ';
  return text;
}

} // namespace

void HandleCommand(TRequest& request, TResponse& response) {
  const std::string& path = request.GetPath();
  const std::string command = path.empty() ? std::string{} : path.substr(1);
  auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
  THTTPApplication::Log(command_line(command, request.GetQueryParams()));
  auto json = std::make_shared<TJsonResponse>(response);
  const auto args = QueryArguments(request.GetQueryParams());
  dispatcher::TDispatcher dispatcher(configuracoes, json);
  if (configuracoes->GetVersaoProtocolo() == 2 && IsDocumentCommand(command))
    dispatcher.RunDocumentCommand(command, request.GetBody());
  else
    // A file argument names a file of the emitter's folder, no larger than a body.
    dispatcher.RunRemoteCommand(command, args, TServerLimits{}.max_body_bytes);
}

} // namespace http
