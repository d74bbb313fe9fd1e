/*
 * Builds the route table and runs the server. RegisterRoutes adds each pattern to a router in
 * table order. StartHttpServer fills the global router once and configures a THTTPApplication from
 * the options. It then starts the job queue and the retention of the "xml" folder, publishes the
 * application and the queue through HttpApplication and FilaJobs, runs until stopped, and clears
 * both pointers on every way out. QueryArguments and IsDocumentCommand prepare the inputs of the
 * generic command route.
 */
#include "http/api.hpp"

#include "http/application.hpp"
#include "http/fila_jobs.hpp"
#include "http/messages.hpp"

#include "acervo/retencao_periodica.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace http {

namespace {

// Matching order.
// clang-format off
const std::array<std::pair<const char*, void (*)(TRequest&, TResponse&)>, 16> k_routes = {{
  {"/test",         HandleTest},
  {"/stop",         HandleStop},
  {"/info",         HandleInfo},
  {"/health",       HandleHealth},
  {"/metrics",      HandleMetrics},
  {"/xml/:arquivo", HandleXml},
  {"/damdfe",       HandleDamdfe},
  {"/gera-dacte",   HandleGeraDacte},
  {"/cancela-cte",  HandleCancelaCte},
  {"/carta-correcao-cte", HandleCartaCorrecao},
  {"/openapi.json", HandleOpenApi},
  {"/v2/documentos/:chave/eventos", HandleEventosV2},
  {"/v2/documentos/:chave",         HandleDocumentoV2},
  {"/v2/documentos",                HandleDocumentosV2},
  {"/v2/exportacoes", HandleExportacao},
  {"*",             HandleCommand},
}};

// IsDocumentCommand matches these names exactly and case-sensitively. HandleCommand hands the body
// of these commands to the dispatcher as the document only when the protocol version header gives
// 2.
constexpr std::string_view k_document_commands[] = {
  "transmite-cte", "consulta-cte", "transmite-mdfe", "cancela-mdfe", "consulta-mdfe", "encerra-mdfe",
  "evento-mdfe", "evento-cte",
};
// clang-format on

} // namespace

void RegisterRoutes(THTTPRouter& router) {
  // Table order is kept, so "/v2/documentos/:chave/eventos" comes before its shorter prefixes and
  // the catch-all "*" comes last.
  for (const auto& [pattern, handler] : k_routes)
    router.AddRoute(pattern, handler);
}

void StartHttpServer(const THttpServerOptions& options) {
  // Registration happens only while the global router is empty, so a second start does not add
  // every route twice.
  if (GlobalRouter().Count() == 0)
    RegisterRoutes(GlobalRouter());
  TServerLimits limits;
  limits.workers = options.workers;
  THTTPApplication application(GlobalRouter(), limits);
  application.SetAccessPolicy(TAccessPolicy(options.access));
  std::vector<std::string> rejected;
  // Entries of monitoring_from that TMonitoringAccess refuses are collected in `rejected` and
  // logged one warning each; the server still starts.
  application.SetMonitoringAccess(TMonitoringAccess(options.monitoring_from, &rejected));
  for (const auto& entry : rejected)
    spdlog::warn(fmt::format(messages::k_monitoramento_entrada_invalida, entry));
  application.SetInlinePaths(k_inline_paths);
  application.SetBindAddress(options.bind_address);
  application.SetPort(options.port);
  // The job queue runs while the server does; without its store the other
  // routes still serve, and "/v2" answers that the queue is unavailable.
  std::unique_ptr<TFilaJobs> fila;
  // A queue whose constructor throws is logged and leaves `fila` null, so FilaJobs holds null and
  // the other routes keep serving.
  try {
    fila = std::make_unique<TFilaJobs>(options.filas);
  } catch (const std::exception& e) {
    spdlog::error(e.what());
  }
  // `fila` owns the queue until the function returns; both exit paths clear FilaJobs before `fila`
  // is destroyed.
  FilaJobs.store(fila.get());
  // `retencao` lives as long as this call, across Run; with 0 days nothing expires.
  const acervo::TRetencaoPeriodica retencao(std::filesystem::current_path() / "xml",
                                            options.exchange_retention_days);
  HttpApplication.store(&application);
  try {
    application.Run();
  } catch (...) {
    // On a throw from Run, both published pointers are cleared before the exception leaves.
    HttpApplication.store(nullptr);
    FilaJobs.store(nullptr);
    throw;
  }
  HttpApplication.store(nullptr);
  FilaJobs.store(nullptr);
}

std::vector<std::string> QueryArguments(const TNameValueList& query_params) {
  // Query names are dropped and values kept in order: "?a=1&b=2" gives {"none=none", "1", "2"}.
  std::vector<std::string> args{"none=none"};
  for (const auto& param : query_params)
    args.push_back(param.second);
  return args;
}

bool IsDocumentCommand(std::string_view command) {
  return std::find(std::begin(k_document_commands), std::end(k_document_commands), command) !=
         std::end(k_document_commands);
}

} // namespace http
