/*
 * Runs stored jobs through IMotorJobs, pacing them in lanes (TFaixa) keyed by lane base and
 * service. Iniciar settles interrupted attempts, loads active jobs into lanes and starts workers;
 * Enfileirar adds jobs and Parar stops and joins the workers. Each worker takes a ready lane in
 * turn under m_guarda and runs one job outside the lock through Enviar or Consultar, which journal
 * the attempt. It then releases the lane with the reaction, persists any freeze or back-off, and
 * requeues a job that is not final. m_guarda also guards the status cache and m_parar.
 */
#include "jobs/executor_jobs.hpp"

#include "jobs/messages.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace jobs {

namespace {

using Relogio = TFaixa::Relogio;

// Authorization answers: a document that gets one ends as autorizado.
bool autorizado(int cStat) { return cStat == 100 || cStat == 150; }
// Event registered (and linked, or not, to the document).
bool evento_registrado(int cStat) { return cStat == 134 || cStat == 135 || cStat == 136; }
// The document's use was denied: final, as a rejection.
bool denegado(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }
// The document is authorized and then cancelled.
bool cancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }
// SEFAZ has no document of that key.
constexpr int k_nao_consta = 217;
// The status answer that EmOperacao needs before a lane in back-off may send again.
constexpr int k_em_operacao = 107;
// tpEvento of the cancellation.
constexpr long long k_cancelamento = 110111;

// Wall-clock seconds, for the lane state kept in the store; in-memory timing uses Relogio.
std::int64_t agora_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace

TExecutorJobs::TExecutorJobs(TArmazemJobs& armazem, IMotorJobs& motor,
                             TConfiguracoesFilas configuracoes)
    : m_armazem(armazem), m_motor(motor), m_configuracoes(std::move(configuracoes)) {}

TExecutorJobs::~TExecutorJobs() { Parar(); }

std::string TExecutorJobs::FaixaDoJob(const TJob& job) {
  // Only a document in pendente goes to the query lane, so a change of state can move a job to
  // another lane.
  const TServico servico = job.tipo == "evento"             ? TServico::evento
                           : job.estado == msg::k_pendente ? TServico::consulta
                                                            : TServico::recepcao;
  if (servico == TServico::recepcao)
    return job.faixa + "|" + std::string(NomeServico(servico));
  // The situation query and the events are one service for every model of
  // a kind (CT-e, CT-e OS, GTV-e): one lane, one budget.
  const auto barra = job.faixa.rfind('|');
  // For a base such as "A|B|C|D" with modelo "CTe", the query and event lanes become "A|B|C|CTe|"
  // plus the service name, dropping the base's last segment.
  const std::string base = barra == std::string::npos ? job.faixa : job.faixa.substr(0, barra);
  return base + "|" + job.modelo + "|" + std::string(NomeServico(servico));
}

// Must be called with m_guarda held. Lanes are created on first use and never removed, and
// m_por_chave holds raw pointers to the lanes owned by m_faixas.
TFaixa& TExecutorJobs::Faixa(const std::string& chave) {
  if (const auto it = m_por_chave.find(chave); it != m_por_chave.end())
    return *it->second;
  // The service is the text after the last '|', as FaixaDoJob builds it.
  const auto servico = chave.substr(chave.rfind('|') + 1);
  const auto intervalo = servico == NomeServico(TServico::consulta) ? m_configuracoes.IntervaloConsulta
                         : servico == NomeServico(TServico::evento) ? m_configuracoes.IntervaloEvento
                                                                    : m_configuracoes.IntervaloRecepcao;
  auto faixa = std::make_unique<TFaixa>(chave, intervalo);
  // A freeze or back-off survives a restart.
  const TEstadoFaixa salvo = m_armazem.LerFaixa(chave);
  // Only the time left is restored: a pronta_em 100 s ahead gives a 100 s wait from now, and one
  // already past gives 0.
  faixa->Restaurar(salvo.nivel_espera,
                   std::chrono::seconds(std::max<std::int64_t>(0, salvo.pronta_em - agora_unix())),
                   Relogio::now());
  TFaixa& r = *faixa;
  m_por_chave.emplace(chave, faixa.get());
  m_faixas.push_back(std::move(faixa));
  return r;
}

void TExecutorJobs::Colocar(const TJob& job) { Faixa(FaixaDoJob(job)).Fila().push_back(job.id); }

void TExecutorJobs::Iniciar() {
  // Runs before Ativos so that interrupted documents are loaded as pendente into their query
  // lanes.
  const int interrompidas = m_armazem.SepararInterrompidas();
  if (interrompidas > 0)
    spdlog::warn(fmt::format("{} ({})", msg::k_interrompida, interrompidas));
  {
    const std::lock_guard<std::mutex> trava(m_guarda);
    // Cleared so that Iniciar can run again after Parar.
    m_parar = false;
    for (const TJob& job : m_armazem.Ativos())
      Colocar(job);
  }
  for (std::size_t i = 0; i < m_configuracoes.Trabalhadores; ++i)
    m_threads.emplace_back([this] { Trabalhar(); });
}

void TExecutorJobs::Parar() {
  {
    const std::lock_guard<std::mutex> trava(m_guarda);
    m_parar = true;
  }
  m_trabalho.notify_all();
  m_mudanca.notify_all();
  // Wakes every waiter in Trabalhar, Aguardar and EmOperacao so that each sees m_parar.
  m_status_respondido.notify_all();
  for (auto& t : m_threads)
    if (t.joinable())
      t.join();
  m_threads.clear();
}

void TExecutorJobs::Enfileirar(const TJob& job) {
  {
    const std::lock_guard<std::mutex> trava(m_guarda);
    Colocar(job);
  }
  m_trabalho.notify_one();
}

std::optional<TJob> TExecutorJobs::Aguardar(std::int64_t id, Relogio::time_point ate) {
  std::unique_lock<std::mutex> trava(m_guarda);
  for (;;) {
    std::optional<TJob> job = m_armazem.Buscar(id);
    if (!job || EstadoFinal(job->estado) || m_parar)
      return job;
    // m_mudanca is notified after every job a worker finishes, so the job is read again then, and
    // once more at the deadline.
    if (m_mudanca.wait_until(trava, ate) == std::cv_status::timeout)
      return m_armazem.Buscar(id);
  }
}

void TExecutorJobs::Trabalhar() {
  std::unique_lock<std::mutex> trava(m_guarda);
  while (!m_parar) {
    const auto agora = Relogio::now();
    TFaixa* escolhida = nullptr;
    auto proxima = Relogio::time_point::max();
    const std::size_t n = m_faixas.size();
    // Round robin: the search starts at m_cursor, and the cursor moves past the chosen lane so
    // that the next search starts after it.
    for (std::size_t k = 0; k < n && !escolhida; ++k) {
      TFaixa& f = *m_faixas[(m_cursor + k) % n];
      if (f.Pronta(agora)) {
        escolhida = &f;
        m_cursor = (m_cursor + k + 1) % n;
      } else if (!f.Ocupada() && !f.Fila().empty()) {
        // The earliest time at which an idle lane with queued jobs becomes ready sets the timeout
        // below.
        proxima = std::min(proxima, f.ProntaEm());
      }
    }
    if (!escolhida) {
      // When no lane waits on time, only Enfileirar or a finished job wakes the worker.
      if (proxima == Relogio::time_point::max())
        m_trabalho.wait(trava);
      else
        m_trabalho.wait_until(trava, proxima);
      continue;
    }
    const std::int64_t id = escolhida->Fila().front();
    escolhida->Fila().pop_front();
    escolhida->Ocupar();
    // The job runs without the lock; the lane stays occupied so that no other worker takes it
    // meanwhile.
    trava.unlock();
    Executar(id, *escolhida);
    trava.lock();
    m_mudanca.notify_all();
    m_trabalho.notify_all();
  }
}

void TExecutorJobs::Executar(std::int64_t id, TFaixa& faixa) {
  const auto inicio = Relogio::now();
  TReacaoFaixa reacao = TReacaoFaixa::seguir;
  std::optional<TJob> job;
  try {
    // Read again because the job may have changed since it was queued; a job that is missing or
    // final is simply dropped.
    job = m_armazem.Buscar(id);
    if (!job || EstadoFinal(job->estado))
      reacao = TReacaoFaixa::seguir;
    else if (job->estado == msg::k_pendente && job->tipo == "documento")
      reacao = Consultar(*job);
    // After a failure or a pause, a lane sends again only to a service in
    // operation.
    else if (faixa.Nivel() > 0 && !EmOperacao(*job))
      reacao = TReacaoFaixa::esperar;
    else
      reacao = Enviar(*job);
  } catch (const std::exception& e) {
    // The store failed: the job stays as stored and is taken again later.
    spdlog::error(fmt::format(fmt::runtime(msg::k_falha_job), id, job ? job->chave : "", e.what()));
    reacao = TReacaoFaixa::esperar;
  }
  std::optional<TJob> depois;
  try {
    // The state after the attempt decides whether the job is requeued and where.
    depois = m_armazem.Buscar(id);
  } catch (const std::exception& e) {
    spdlog::error(fmt::format(fmt::runtime(msg::k_falha_job), id, "", e.what()));
  }
  const std::lock_guard<std::mutex> trava(m_guarda);
  const auto agora = Relogio::now();
  const int nivel_antes = faixa.Nivel();
  const auto espera = faixa.Liberar(reacao, inicio, agora, m_configuracoes.Bloqueio);
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(espera).count();
  // A freeze or back-off is kept for a restart; so is its end.
  if (reacao != TReacaoFaixa::seguir || nivel_antes != 0) {
    try {
      m_armazem.GravarFaixa(
          faixa.Chave(), {reacao == TReacaoFaixa::congelar ? agora_unix() + segundos : 0,
                          faixa.Nivel(), reacao == TReacaoFaixa::seguir ? 0 : agora_unix() + segundos});
    } catch (const std::exception& e) {
      spdlog::error(e.what());
    }
  }
  if (reacao == TReacaoFaixa::congelar)
    spdlog::warn(fmt::format(fmt::runtime(msg::k_faixa_bloqueada), faixa.Chave(),
                             depois ? depois->cStat : 0, segundos));
  else if (reacao == TReacaoFaixa::esperar)
    spdlog::warn(fmt::format(fmt::runtime(msg::k_faixa_espera), faixa.Chave(), segundos,
                             depois ? depois->xMotivo : ""));
  if (!depois || EstadoFinal(depois->estado))
    return;
  // Not final: back to the lane of its new state; to the front of the same
  // lane, so that a block or a pause keeps the order of the queue.
  TFaixa& destino = Faixa(FaixaDoJob(*depois));
  // Any other lane, such as the query lane of a document now pendente, gets the job at its back.
  if (&destino == &faixa)
    destino.Fila().push_front(depois->id);
  else
    destino.Fila().push_back(depois->id);
}

TReacaoFaixa TExecutorJobs::Enviar(const TJob& job) {
  // The attempt and the enviando state are stored before the call, so a stop during the call
  // leaves an open attempt for SepararInterrompidas.
  const std::int64_t tentativa = m_armazem.IniciarTentativa(job.id, "envio", std::string(msg::k_enviando));
  const TResposta r = m_motor.Enviar(job);
  TDesfecho d;
  d.cStat = r.cStat;
  d.xMotivo = r.tipo == TResposta::Tipo::respondida ? r.xMotivo : r.erro;
  d.protocolo = r.protocolo;
  d.resultado = r.tipo == TResposta::Tipo::respondida ? fmt::format("{} - {}", r.cStat, r.xMotivo)
                                                      : r.erro;
  if (r.recuperado)
    d.resultado += " (recuperado)";
  const bool evento = job.tipo == "evento";
  TReacaoFaixa reacao = TReacaoFaixa::seguir;
  switch (r.tipo) {
  case TResposta::Tipo::respondida:
    reacao = ReacaoAoCStat(r.cStat, false);
    if (reacao != TReacaoFaixa::seguir)
      d.estado = msg::k_na_fila; // blocked or paused: nothing was processed
    else if (evento)
      d.estado = evento_registrado(r.cStat) ? msg::k_registrado : msg::k_rejeitado;
    else
      d.estado = autorizado(r.cStat) ? msg::k_autorizado : msg::k_rejeitado;
    break;
  case TResposta::Tipo::desconhecida:
    // An event sent again is answered as a duplicate, which the event
    // service recovers; a document waits for its situation.
    d.estado = evento ? msg::k_na_fila : msg::k_pendente;
    reacao = TReacaoFaixa::esperar;
    break;
  case TResposta::Tipo::falha:
    d.falhas = TDesfecho::Falha::soma;
    // With MaxFalhas 10, a job with 9 failures reaches 9 + 1 >= 10 on this one and ends as erro.
    if (job.falhas + 1 >= m_configuracoes.MaxFalhas) {
      d.estado = msg::k_erro;
      d.xMotivo = fmt::format(fmt::runtime(msg::k_falhas_esgotadas), job.falhas + 1, r.erro);
    } else {
      d.estado = msg::k_na_fila;
    }
    reacao = TReacaoFaixa::esperar;
    break;
  }
  m_armazem.ConcluirTentativa(tentativa, d);
  // A registered cancellation ends its document's job as "cancelado".
  if (evento && d.estado == msg::k_registrado) {
    // Parsed without exceptions: invalid JSON gives a discarded value, which is not an object, so
    // nothing changes.
    const auto pedido = nlohmann::json::parse(job.conteudo, nullptr, false);
    const auto tp = pedido.is_object() && pedido.contains("tpEvento") ? pedido["tpEvento"] : nlohmann::json();
    // tpEvento is matched both as the number 110111 and as the string "110111". Only a document
    // job in autorizado becomes cancelado.
    if ((tp.is_number_integer() && tp.get<long long>() == k_cancelamento) ||
        (tp.is_string() && tp.get<std::string>() == std::to_string(k_cancelamento)))
      m_armazem.MudarEstadoDocumento(job.chave, std::string(msg::k_autorizado),
                                     std::string(msg::k_cancelado));
  }
  return reacao;
}

bool TExecutorJobs::EmOperacao(const TJob& job) {
  // The authorizer: state, environment and kind of the lane's base.
  const auto barra = job.faixa.find('|');
  // The authorizer is the base without its first and last segments, plus modelo: "A|B|C|D" with
  // "CTe" gives "B|C|CTe".
  const std::string autorizador =
      (barra == std::string::npos ? job.faixa : job.faixa.substr(barra + 1, job.faixa.rfind('|') - barra - 1)) +
      "|" + job.modelo;
  std::unique_lock<std::mutex> trava(m_guarda);
  // Elements of an unordered_map keep their address: the entry stays valid.
  TStatus& status = m_status[autorizador];
  // Only one thread asks for a given authorizer at a time; the others wait here for that answer.
  m_status_respondido.wait(trava, [&] { return !status.perguntando || m_parar; });
  const auto agora = Relogio::now();
  // A cached answer younger than IntervaloStatus is reused, and a default quando means no answer
  // has been stored yet.
  if (status.quando != Relogio::time_point{} &&
      agora - status.quando < m_configuracoes.IntervaloStatus)
    return status.cStat == k_em_operacao;
  status.perguntando = true;
  trava.unlock();
  const TResposta r = m_motor.Status(job);
  trava.lock();
  // quando is the time taken before the call, and an unanswered call stores cStat 0, which counts
  // as not in operation.
  status = {agora, r.tipo == TResposta::Tipo::respondida ? r.cStat : 0, false};
  m_status_respondido.notify_all();
  return status.cStat == k_em_operacao;
}

TReacaoFaixa TExecutorJobs::Consultar(const TJob& job) {
  const std::int64_t tentativa =
      m_armazem.IniciarTentativa(job.id, "consulta", std::string(msg::k_pendente));
  const TResposta r = m_motor.Consultar(job);
  TDesfecho d;
  // The job stays pendente, and so in its query lane, unless one of the answers below decides it.
  d.estado = msg::k_pendente;
  d.cStat = r.cStat;
  d.xMotivo = r.tipo == TResposta::Tipo::respondida ? r.xMotivo : r.erro;
  d.protocolo = r.protocolo;
  d.resultado = r.tipo == TResposta::Tipo::respondida ? fmt::format("{} - {}", r.cStat, r.xMotivo)
                                                      : r.erro;
  TReacaoFaixa reacao = TReacaoFaixa::esperar;
  if (r.tipo == TResposta::Tipo::respondida) {
    reacao = ReacaoAoCStat(r.cStat, false);
    if (reacao == TReacaoFaixa::seguir) {
      if (autorizado(r.cStat))
        d.estado = msg::k_autorizado;
      else if (cancelado(r.cStat))
        d.estado = msg::k_cancelado;
      else if (denegado(r.cStat))
        d.estado = msg::k_rejeitado;
      else if (r.cStat == k_nao_consta) {
        // Only now may the document be sent again.
        d.estado = msg::k_na_fila;
        d.resultado += std::string(" - ") + std::string(msg::k_nao_consta);
      } else {
        // Any other answer waits and queries again later; nothing is resent.
        reacao = TReacaoFaixa::esperar;
      }
    }
  }
  m_armazem.ConcluirTentativa(tentativa, d);
  return reacao;
}

} // namespace jobs
