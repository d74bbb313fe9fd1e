/*
 * Two event routes over the dispatcher. Each builds a JSON response, runs one dispatcher command
 * with settings from the request headers, and sends the JSON once the dispatcher is gone.
 */
#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/json_response.hpp"

#include "dispatcher/commands.hpp"
#include "dispatcher/correcao.hpp"
#include "dispatcher/dispatcher.hpp"
#include "dispatcher/entrada_comando.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace http {

void HandleCancelaCte(TRequest& request, TResponse& response) {
  const std::vector<std::string> lista = QueryArguments(request.GetQueryParams());
  const auto argumentos = dispatcher::TEntradaComando::DeLista(lista);
  std::istringstream corpo(request.GetBody());
  auto json = std::make_shared<TJsonResponse>(response);
  {
    auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
    dispatcher::TDispatcher d(configuracoes, json);
    // Argument 1 is the first query value, because index 0 of the list is the "none=none" entry.
    dispatcher::CancelaCTe(d, corpo, argumentos.Argumento(1));
  }
  json->Send();
}

void HandleCartaCorrecao(TRequest& request, TResponse& response) {
  // The JSON body gives the CT-e XML, the event sequence number and the corrections passed on
  // below.
  const dispatcher::TPedidoCartaCorrecao pedido =
      dispatcher::LerPedidoCartaCorrecao(request.GetBody());
  std::istringstream cte(pedido.Cte);
  auto json = std::make_shared<TJsonResponse>(response);
  {
    auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
    dispatcher::TDispatcher d(configuracoes, json);
    dispatcher::CartaCorrecaoCTe(d, pedido.nSeqEvento, cte, pedido.Correcoes);
  }
  json->Send();
}

} // namespace http
