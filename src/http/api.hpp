#pragma once
// The HTTP face of the program: the route table, the service routes, the
// generic command route and the server start.

#include "http/access_policy.hpp"
#include "http/router.hpp"
#include "jobs/configuracoes_filas.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace http {

struct THttpServerOptions {
  std::string bind_address = "127.0.0.1"; // "0.0.0.0" for every interface
  int port = 8080;
  std::size_t workers = 0; // handler threads; 0: from the core count
  TAccessSettings access;  // allowed hosts and origins, credential
  // Who besides this machine may read "/health" and "/metrics" (TMonitoringAccess).
  std::vector<std::string> monitoring_from;
  jobs::TConfiguracoesFilas filas; // the job queue ([Filas])
  // Days the exchange files are kept (0: for ever).
  int exchange_retention_days = 0;
};

// Answered on the socket threads, never behind busy workers: they do no I/O.
inline const std::vector<std::string> k_inline_paths = {"/test", "/stop", "/metrics"};

// Registers the routes on `router`, in matching order.
void RegisterRoutes(THTTPRouter& router);

// Registers the routes on GlobalRouter, runs a THTTPApplication on the given
// address and port until "/stop", and returns. Throws when the address cannot
// be bound or requests are still busy when the server stops.
void StartHttpServer(const THttpServerOptions& options = {});

// "none=none" followed by the value of each query parameter, in order, so the
// first value is argument 1 of the dispatcher's command-line table.
std::vector<std::string> QueryArguments(const TNameValueList& query_params);

// True for the commands whose request body is the document: "transmite-cte",
// "consulta-cte", "transmite-mdfe", "cancela-mdfe", "consulta-mdfe", "encerra-mdfe",
// "evento-mdfe", "evento-cte".
bool IsDocumentCommand(std::string_view command);

// "/test": "ok -> " followed by the emitter token.
void HandleTest(TRequest& request, TResponse& response);
// "/stop": "stopping", and the running application stops. Only from a loopback
// client; any other gets 403 and the server keeps running.
void HandleStop(TRequest& request, TResponse& response);
// "/health": whether the process can serve (dispatcher::VerificarSaude), as
// JSON {"ok": bool, "checks": [{"name", "ok", "detail"}...]}: 200 when every
// check passes, 503 otherwise. "/metrics": the metrics registry in the
// Prometheus text format. Both only for the clients the running application's
// TMonitoringAccess allows (loopback alone without one); any other gets 403.
void HandleHealth(TRequest& request, TResponse& response);
void HandleMetrics(TRequest& request, TResponse& response);
// "/info": six lines of host information.
void HandleInfo(TRequest& request, TResponse& response);
// "/xml/:arquivo": the stored file xml/<token>/<arquivo> as "application/xml".
// Throws (500) when the file cannot be opened, and for a token or name that
// is not a plain file name.
void HandleXml(TRequest& request, TResponse& response);
// "/gera-dacte" / "/damdfe": the DACTE (DAMDFE) PDF of the CT-e (MDF-e) XML in
// the body, as "application/pdf": the bytes of the file left in the PDF folder.
// A body that is not such a document fails (500, plain text).
void HandleGeraDacte(TRequest& request, TResponse& response);
void HandleDamdfe(TRequest& request, TResponse& response);
// "/cancela-cte": cancels the CT-e of the body with the first query value as
// the justification; JSON answer. Failures escape (500, plain text).
void HandleCancelaCte(TRequest& request, TResponse& response);
// "/carta-correcao-cte": the correction letter of the JSON body; JSON answer
// with the event's PDF. Failures escape (500, plain text).
void HandleCartaCorrecao(TRequest& request, TResponse& response);
// "/openapi.json": the description of this API (docs/openapi.yaml) as
// "application/json".
void HandleOpenApi(TRequest& request, TResponse& response);
// The job API, JSON in and out, errors as {"erro": text}; 503 while no queue
// runs. "/v2/documentos": POST queues the CT-e 4.00, CT-e OS 4.00 or MDF-e
// 3.00 of the body once validated and signed (202 {"status":"na_fila",
// "chave", "links"}; 200 with the job an earlier request with the same
// Idempotency-Key (the access key by default) and body made; 409 for the key
// with another body, or for a document another request queued; 422 for a
// document refused; "?aguardar=N" waits up to N (at most 60) seconds for a
// final state). GET lists jobs by "emissor" (the token by default) and
// "estado", "limite" per page after the id "pagina".
void HandleDocumentosV2(TRequest& request, TResponse& response);
// "/v2/documentos/:chave": GET, the document's job and its events' jobs.
void HandleDocumentoV2(TRequest& request, TResponse& response);
// "/v2/documentos/:chave/eventos": POST queues an event (the JSON of the
// generic event commands; its "chave", when given, must be the path's).
void HandleEventosV2(TRequest& request, TResponse& response);
// "/v2/exportacoes?emissor=CNPJ&mes=AAAA-MM": the ZIP of the month's
// authorised documents and events of the emitter, from the folder of the
// request's X-Token-Emissor.
void HandleExportacao(TRequest& request, TResponse& response);
// "*": the dispatcher command named by the path, answered as JSON.
void HandleCommand(TRequest& request, TResponse& response);

} // namespace http
