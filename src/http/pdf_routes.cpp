#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/json_response.hpp"

#include "dispatcher/commands_pdf.hpp"
#include "dispatcher/dispatcher.hpp"

#include <memory>
#include <sstream>

namespace http {

namespace {

using TGerarPdf = std::string (*)(dispatcher::TDispatcher&, const std::string&);

// Runs `gerar` on the request body with a dispatcher of the request's
// settings and answers the PDF alone; failures escape (500, plain text).
void answer_pdf(TRequest& request, TResponse& response, TGerarPdf gerar) {
  std::string pdf;
  {
    auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
    auto json = std::make_shared<TJsonResponse>(response);
    dispatcher::TDispatcher dispatcher(configuracoes, json);
    pdf = gerar(dispatcher, request.GetBody());
  }
  response.SetContentType("application/pdf");
  response.SetBodyStream(std::make_unique<std::istringstream>(std::move(pdf)));
}

} // namespace

void HandleGeraDacte(TRequest& request, TResponse& response) { answer_pdf(request, response, dispatcher::GeraDacte); }

void HandleDamdfe(TRequest& request, TResponse& response) { answer_pdf(request, response, dispatcher::GeraDamdfe); }

} // namespace http
