// The job API: documents and events queued durably and sent by the lanes
// ("/v2/documentos", "/v2/documentos/:chave", "/v2/documentos/:chave/eventos").

#include "http/api.hpp"
#include "http/error_text.hpp"
#include "http/fila_jobs.hpp"
#include "http/header_config.hpp"
#include "http/messages_jobs.hpp"
#include "http/respostas_v2.hpp"

#include "dfe/chave_acesso.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/json_corpo.hpp"
#include "jobs/messages.hpp"
#include "jobs/motor_dispatcher.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace http {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* k_prefixo = "/v2/documentos";
// The longest wait of "?aguardar=": a request holds a handler thread meanwhile.
constexpr long long k_max_aguardar_s = 60;
// These bound the page size of "?limite=" in listar, which asks the store for one row more than
// the page.
constexpr long long k_pagina_padrao = 100;
constexpr long long k_max_pagina = 500;
// The upper bound, in bytes, of an Idempotency-Key; k_idempotencia_invalida states the same bound.
constexpr std::size_t k_max_idempotencia = 200;

// Returns null after answering 503 when no queue is installed; every caller must return at once on
// null so no second answer is written.
TFilaJobs* fila(TResponse& response) {
  TFilaJobs* f = FilaJobs.load();
  if (!f)
    ResponderErro(response, 503, std::string(messages::k_fila_indisponivel));
  return f;
}

// The file name under which the emitter's folder keeps the processed document.
std::string arquivo_processado(const jobs::TJob& job) {
  // Any model other than "MDFe" gets the CT-e suffix, e.g. key K of a CTe job gives "K-cte.xml".
  return job.chave + (job.modelo == "MDFe" ? "-mdfe.xml" : "-cte.xml");
}

json links(const jobs::TJob& job) {
  // Only document jobs get an events link, and only authorized or cancelled ones get xml and pdf
  // links, e.g. an authorized MDFe gets "/xml/K-mdfe.xml" and "/damdfe".
  json l = {{"self", std::string(k_prefixo) + "/" + job.chave}};
  if (job.tipo == "documento") {
    l["eventos"] = std::string(k_prefixo) + "/" + job.chave + "/eventos";
    if (job.estado == jobs::msg::k_autorizado || job.estado == jobs::msg::k_cancelado) {
      l["xml"] = "/xml/" + arquivo_processado(job);
      l["pdf"] = job.modelo == "MDFe" ? "/damdfe" : "/gera-dacte";
    }
  }
  return l;
}

// ordered_json keeps the keys in the order written here, with links last.
json json_do_job(const jobs::TJob& job) {
  json j = {{"status", job.estado},   {"chave", job.chave},         {"tipo", job.tipo},
            {"idempotencia", job.idempotencia}, {"emissor", job.emissor},
            {"cStat", job.cStat},     {"xMotivo", job.xMotivo},     {"protocolo", job.protocolo},
            {"criado", job.criado},   {"atualizado", job.atualizado}};
  j["links"] = links(job);
  return j;
}

// A whole number from `minimo` to `maximo` in query parameter `nome`;
// `padrao` when absent. False (answered 400) when it is not one.
bool parametro(TRequest& request, TResponse& response, const char* nome, long long minimo,
               long long maximo, long long padrao, long long& valor) {
  valor = padrao;
  const std::string texto = FindValue(request.GetQueryParams(), nome);
  // An empty value, as in "?limite=", counts as absent and gives the default.
  if (texto.empty())
    return true;
  long long n = 0;
  // For "limite", the values "0", "501" or "abc" are refused with 400 naming the parameter and its
  // text.
  if (!util::parse_int(texto, n) || n < minimo || n > maximo) {
    ResponderErro(response, 400, fmt::format(fmt::runtime(messages::k_parametro_invalido), nome, texto));
    return false;
  }
  valor = n;
  return true;
}

// Every byte must lie in 33..126, so blanks, control characters and each byte of a multibyte UTF-8
// character are refused.
bool idempotencia_valida(const std::string& chave) {
  return !chave.empty() && chave.size() <= k_max_idempotencia &&
         std::all_of(chave.begin(), chave.end(),
                     [](unsigned char c) { return c > 32 && c < 127; });
}

// Stores `novo` and answers: 202 for a new job, 200 for the job the same
// request made before, 409 for a key used with other content. With
// "?aguardar=N", first waits up to N seconds for a final state.
void incluir(TFilaJobs& f, TRequest& request, TResponse& response, jobs::TJob novo) {
  long long aguardar = 0;
  // The wait is validated before anything is stored, so a bad "aguardar" leaves the store
  // untouched.
  if (!parametro(request, response, "aguardar", 0, k_max_aguardar_s, 0, aguardar))
    return;
  // Copied because novo is moved into the store on the next line.
  const std::string idempotencia = novo.idempotencia;
  const jobs::TResultadoInclusao r = f.Armazem().Incluir(std::move(novo));
  if (r.resultado == jobs::TInclusao::conflito) {
    // If the stored job shares the key, the same key was used with other content; otherwise the
    // document itself is already queued under another key, which the message names.
    const std::string texto =
        r.job.idempotencia == idempotencia
            ? fmt::format(fmt::runtime(messages::k_idempotencia_conflito), idempotencia)
            : fmt::format(fmt::runtime(messages::k_documento_em_outro_job), r.job.chave,
                          r.job.idempotencia);
    json corpo = json_do_job(r.job);
    corpo["erro"] = texto;
    ResponderJson(response, 409, corpo);
    return;
  }
  // Only a newly created job is handed to the executor; a repeated request finds the job already
  // queued or done.
  if (r.resultado == jobs::TInclusao::criado)
    f.Executor().Enfileirar(r.job);
  jobs::TJob job = r.job;
  // When the wait yields nothing, the snapshot from the store is answered.
  if (aguardar > 0)
    if (auto atual = f.Executor().Aguardar(
            job.id, std::chrono::steady_clock::now() + std::chrono::seconds(aguardar)))
      job = std::move(*atual);
  const bool final = jobs::EstadoFinal(job.estado);
  // Answers 202 only for a job created now and still not final; a new job that finished within the
  // wait answers 200, as does every repeat.
  ResponderJson(response, r.resultado == jobs::TInclusao::criado && !final ? 202 : 200,
            json_do_job(job));
}

void incluir_documento(TFilaJobs& f, TRequest& request, TResponse& response) {
  const std::string idempotencia = FindValue(request.GetHeaders(), "Idempotency-Key");
  // The header is optional, but when present it must pass idempotencia_valida.
  if (!idempotencia.empty() && !idempotencia_valida(idempotencia))
    return ResponderErro(response, 400, std::string(messages::k_idempotencia_invalida));
  auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
  jobs::TDocumentoPreparado p;
  // Each preparation failure answers 422 with server paths hidden. The specific handlers come
  // before std::exception, and anything not derived from std::exception escapes.
  try {
    p = jobs::PrepararDocumento(configuracoes, request.GetBody());
  } catch (const jobs::EDocumentoRecusado& e) {
    return ResponderErro(response, 422, hide_server_paths(e.what()));
  } catch (const dispatcher::EFalhaValidacao& e) {
    return ResponderErro(response, 422,
                         hide_server_paths(fmt::format(fmt::runtime(messages::k_falha_validacao), e.Detalhe)));
  } catch (const std::exception& e) {
    return ResponderErro(response, 422, hide_server_paths(e.what()));
  }
  jobs::TJob novo;
  // Without the header, the access key serves as the idempotency key, so two posts of the same
  // document meet the same job.
  novo.idempotencia = idempotencia.empty() ? p.chave : idempotencia;
  novo.tipo = "documento";
  novo.chave = p.chave;
  novo.modelo = p.modelo;
  novo.emissor = configuracoes->GetTokenEmissor();
  novo.faixa = p.faixa;
  novo.corpo = request.GetBody();
  novo.conteudo = p.assinado;
  novo.configuracao = ConfiguracaoDosCabecalhos(request.GetHeaders(), f.Cofre());
  incluir(f, request, response, std::move(novo));
}

void listar(TFilaJobs& f, TRequest& request, TResponse& response) {
  long long limite = 0;
  long long apos = 0;
  // pagina is the id after which the listing resumes, 0 for the start.
  if (!parametro(request, response, "limite", 1, k_max_pagina, k_pagina_padrao, limite) ||
      !parametro(request, response, "pagina", 0, std::numeric_limits<long long>::max(), 0, apos))
    return;
  std::string emissor = FindValue(request.GetQueryParams(), "emissor");
  // Without "?emissor=", the list is that of the token in X-Token-Emissor.
  if (emissor.empty())
    emissor = THttpHeaderConfig(request.GetHeaders()).GetTokenEmissor();
  const std::string estado = FindValue(request.GetQueryParams(), "estado");
  // The one row beyond the page tells whether another page exists.
  const auto jobs = f.Armazem().Listar(emissor, estado, apos, static_cast<std::size_t>(limite) + 1);
  json lista = json::array();
  // Example: limite 100 with 101 rows returned shows 100 and sets proxima_pagina to the id of the
  // hundredth; 100 rows or fewer leave it null.
  const std::size_t n = std::min(jobs.size(), static_cast<std::size_t>(limite));
  for (std::size_t i = 0; i < n; ++i)
    lista.push_back(json_do_job(jobs[i]));
  json corpo = {{"documentos", std::move(lista)}};
  // Keyset paging: the next page starts after the last id shown.
  if (jobs.size() > n)
    corpo["proxima_pagina"] = std::to_string(jobs[n - 1].id);
  else
    corpo["proxima_pagina"] = nullptr;
  ResponderJson(response, 200, corpo);
}

} // namespace

void HandleDocumentosV2(TRequest& request, TResponse& response) {
  // The path is checked before the queue, so an unknown route gets 404 even without a queue.
  if (!CaminhoExato(request, k_prefixo, 0))
    return ResponderErro(response, 404, fmt::format(fmt::runtime(messages::k_rota_inexistente), request.GetPath()));
  TFilaJobs* f = fila(response);
  if (!f)
    return;
  // POST includes a document; any other method goes through ExigirMetodo, which lets only GET
  // reach listar.
  if (request.GetMethod() == "POST")
    return incluir_documento(*f, request, response);
  if (ExigirMetodo(request, response, "GET"))
    listar(*f, request, response);
}

void HandleDocumentoV2(TRequest& request, TResponse& response) {
  if (!CaminhoExato(request, k_prefixo, 1))
    return ResponderErro(response, 404, fmt::format(fmt::runtime(messages::k_rota_inexistente), request.GetPath()));
  // Here the method is checked before the queue, so a wrong method is refused even without one.
  if (!ExigirMetodo(request, response, "GET"))
    return;
  TFilaJobs* f = fila(response);
  if (!f)
    return;
  // This is the same ArgumentoMaiusculo form that HandleEventosV2 stores, so the lookup and the
  // events list agree.
  const std::string chave = dispatcher::ArgumentoMaiusculo(request.GetPathParam("chave"));
  const auto job = f->Armazem().BuscarDocumento(chave);
  if (!job)
    return ResponderErro(response, 404, fmt::format(fmt::runtime(messages::k_job_inexistente), chave));
  json corpo = json_do_job(*job);
  json eventos = json::array();
  for (const auto& e : f->Armazem().EventosDaChave(chave))
    eventos.push_back(json_do_job(e));
  corpo["eventos"] = std::move(eventos);
  ResponderJson(response, 200, corpo);
}

void HandleEventosV2(TRequest& request, TResponse& response) {
  if (!CaminhoExato(request, k_prefixo, 2))
    return ResponderErro(response, 404, fmt::format(fmt::runtime(messages::k_rota_inexistente), request.GetPath()));
  if (!ExigirMetodo(request, response, "POST"))
    return;
  TFilaJobs* f = fila(response);
  if (!f)
    return;
  const std::string idempotencia = FindValue(request.GetHeaders(), "Idempotency-Key");
  if (!idempotencia.empty() && !idempotencia_valida(idempotencia))
    return ResponderErro(response, 400, std::string(messages::k_idempotencia_invalida));
  const std::string chave = dispatcher::ArgumentoMaiusculo(request.GetPathParam("chave"));
  nlohmann::json pedido;
  try {
    // The body must be a JSON object; a parse failure answers 400.
    pedido = dispatcher::LerObjetoJson(request.GetBody());
  } catch (const std::exception& e) {
    return ResponderErro(response, 400, hide_server_paths(e.what()));
  }
  const auto membro_chave = pedido.find("chave");
  // A "chave" member is optional, but when present it must be a string equal to the path key after
  // ArgumentoMaiusculo; a number or a different key is refused.
  const bool chave_diferente =
      membro_chave != pedido.end() &&
      (!membro_chave->is_string() ||
       dispatcher::ArgumentoMaiusculo(membro_chave->get<std::string>()) != chave);
  if (!dfe::ChaveAcessoValida(chave) || chave_diferente || !pedido.contains("tpEvento"))
    return ResponderErro(response, 400, std::string(messages::k_evento_invalido));
  // The stored event always carries the path's form of the key.
  pedido["chave"] = chave;
  auto configuracoes = std::make_shared<THttpHeaderConfig>(request.GetHeaders());
  jobs::TJob novo;
  novo.tipo = "evento";
  novo.chave = chave;
  // Characters 20 and 21 of the key select the model: "58" gives MDFe, anything else CTe.
  novo.modelo = chave.substr(20, 2) == "58" ? "MDFe" : "CTe";
  // The default key joins the access key with tpEvento and nSeqEvento as JSON text, e.g. tpEvento
  // 110111 without nSeqEvento gives "K-110111-1". The string "110111" dumps with quotes and so
  // gives a different key.
  novo.idempotencia = !idempotencia.empty()
                          ? idempotencia
                          : fmt::format("{}-{}-{}", chave, pedido["tpEvento"].dump(),
                                        pedido.contains("nSeqEvento") ? pedido["nSeqEvento"].dump() : "1");
  novo.emissor = configuracoes->GetTokenEmissor();
  novo.faixa = jobs::FaixaDaChave(chave, configuracoes->GetAmbiente());
  novo.corpo = request.GetBody();
  // The dump is compact. Invalid UTF-8 in strings is replaced instead of throwing, and
  // nlohmann::json writes object keys in alphabetical order.
  novo.conteudo = pedido.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  novo.configuracao = ConfiguracaoDosCabecalhos(request.GetHeaders(), f->Cofre());
  incluir(*f, request, response, std::move(novo));
}

} // namespace http
