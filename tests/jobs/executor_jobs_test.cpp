/*
 * Tests the job executor against a scripted engine: final outcomes after one sending, settling a
 * lost answer by a situation query, freezing one lane on a block, recovering an attempt left open
 * before start, sharing one status check among lanes of an authorizer, and the lane's pure
 * reaction and back-off rules. Fila bundles a temporary store, the engine and an executor; jobs
 * always go into the store, are handed to the executor only once it runs, and final waits for each
 * job's outcome.
 */
#include "jobs/executor_jobs.hpp"
#include "jobs/messages.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

namespace jobs {
namespace {

using namespace std::chrono_literals;

// Answers queued per key and service; records every call.
class MotorRoteirizado : public IMotorJobs {
public:
  // Answers are keyed by the document key and service; Status answers are keyed by the lane
  // instead.
  void Envio(const std::string& chave, TResposta r) { roteiro(chave, "envio").push_back(r); }
  void Consulta(const std::string& chave, TResposta r) { roteiro(chave, "consulta").push_back(r); }

  TResposta Enviar(const TJob& job) override { return proxima(job.chave, "envio"); }
  TResposta Consultar(const TJob& job) override { return proxima(job.chave, "consulta"); }
  TResposta Status(const TJob& job) override { return proxima(job.faixa, "status"); }
  void StatusDe(const std::string& faixa, TResposta r) { roteiro(faixa, "status").push_back(r); }

  std::vector<std::string> Chamadas() {
    const std::lock_guard<std::mutex> trava(m_guarda);
    return m_chamadas;
  }

private:
  std::deque<TResposta>& roteiro(const std::string& chave, const std::string& servico) {
    const std::lock_guard<std::mutex> trava(m_guarda);
    return m_roteiro[chave + " " + servico];
  }
  // Every call is recorded, scripted or not, as service then key, so tests can check order and
  // counts.
  TResposta proxima(const std::string& chave, const std::string& servico) {
    const std::lock_guard<std::mutex> trava(m_guarda);
    m_chamadas.push_back(servico + " " + chave);
    auto& fila = m_roteiro[chave + " " + servico];
    // An unscripted call returns an error answer instead of blocking, so a wrong call shows up in
    // the outcome and in Chamadas.
    if (fila.empty()) {
      TResposta r;
      r.erro = "no answer scripted";
      return r;
    }
    TResposta r = fila.front();
    fila.pop_front();
    return r;
  }

  std::mutex m_guarda;
  std::map<std::string, std::deque<TResposta>> m_roteiro;
  std::vector<std::string> m_chamadas;
};

TResposta respondida(int cStat, const std::string& protocolo = "") {
  TResposta r;
  r.tipo = TResposta::Tipo::respondida;
  r.cStat = cStat;
  r.xMotivo = "motivo " + std::to_string(cStat);
  r.protocolo = protocolo;
  return r;
}

// An unknown outcome, as after a time-out: the sending may or may not have reached the authorizer.
TResposta sem_resposta() {
  TResposta r;
  r.tipo = TResposta::Tipo::desconhecida;
  r.erro = "Operation timed out";
  return r;
}

TJob documento(const std::string& chave, const std::string& faixa) {
  TJob j;
  j.idempotencia = chave;
  j.tipo = "documento";
  j.chave = chave;
  j.modelo = "CTe";
  j.emissor = "E";
  j.faixa = faixa;
  j.corpo = j.conteudo = "<CTe/>";
  j.configuracao = "[]";
  return j;
}

struct Fila {
  test::TempDir tmp;
  TArmazemJobs armazem{tmp.path() / "jobs.db"};
  MotorRoteirizado motor;
  std::unique_ptr<TExecutorJobs> executor;

  // Three workers, and a zero query interval so a lost answer is queried at once.
  void iniciar() {
    TConfiguracoesFilas c;
    c.Trabalhadores = 3;
    c.IntervaloConsulta = 0ms;
    executor = std::make_unique<TExecutorJobs>(armazem, motor, c);
    executor->Iniciar();
  }
  // Before iniciar the job is only stored, which lets restart tests check that the executor finds
  // stored jobs on its own.
  TJob incluir(const TJob& j) {
    TJob job = armazem.Incluir(j).job;
    if (executor)
      executor->Enfileirar(job);
    return job;
  }
  // The job once final (a generous bound: this is no timing test).
  TJob final(std::int64_t id) { return *executor->Aguardar(id, std::chrono::steady_clock::now() + 30s); }
};

TEST(ExecutorJobs, AuthorizedAndRejectedAreFinalAfterOneSending) {
  Fila f;
  f.motor.Envio("A", respondida(100, "P1"));
  f.motor.Envio("B", respondida(539));
  f.iniciar();
  const TJob a = f.incluir(documento("A", "L1"));
  const TJob b = f.incluir(documento("B", "L1"));
  EXPECT_EQ(f.final(a.id).estado, msg::k_autorizado);
  EXPECT_EQ(f.final(a.id).protocolo, "P1");
  EXPECT_EQ(f.final(b.id).estado, msg::k_rejeitado);
  EXPECT_EQ(f.final(b.id).cStat, 539);
  f.executor->Parar();
  // One call per job: neither the authorization nor the rejection was sent twice.
  EXPECT_EQ(f.motor.Chamadas().size(), 2u) << "a rejection is never sent again";
}

TEST(ExecutorJobs, ALostAnswerIsSettledByASituationQueryNotByResending) {
  Fila f;
  f.motor.Envio("A", sem_resposta());
  f.motor.Consulta("A", respondida(100, "P9"));
  f.iniciar();
  const TJob a = f.incluir(documento("A", "L1"));
  const TJob fim = f.final(a.id);
  EXPECT_EQ(fim.estado, msg::k_autorizado);
  EXPECT_EQ(fim.protocolo, "P9");
  f.executor->Parar();
  // The exact call list proves the unknown outcome led to a query and never to a second sending.
  EXPECT_EQ(f.motor.Chamadas(), (std::vector<std::string>{"envio A", "consulta A"}));
  const auto tentativas = f.armazem.Tentativas(a.id);
  ASSERT_EQ(tentativas.size(), 2u);
  EXPECT_EQ(tentativas[0].acao, "envio");
  EXPECT_EQ(tentativas[1].acao, "consulta");
}

TEST(ExecutorJobs, ABlockFreezesOnlyItsLaneAndSendsNothingMore) {
  Fila f;
  f.motor.Envio("A", respondida(678));
  f.motor.Envio("B", respondida(100));
  f.motor.Envio("C", respondida(100));
  f.iniciar();
  const TJob a = f.incluir(documento("A", "L1"));
  const TJob b = f.incluir(documento("B", "L1"));
  const TJob c = f.incluir(documento("C", "L2"));
  // C sits on lane L2, so it is authorized even while L1 is frozen by A's answer.
  EXPECT_EQ(f.final(c.id).estado, msg::k_autorizado) << "another CNPJ's lane goes on";
  // Wait for A's answer to be stored (its attempt closed).
  for (int i = 0; i < 3000 && f.armazem.Buscar(a.id)->cStat != 678; ++i)
    std::this_thread::sleep_for(10ms);
  f.executor->Parar();
  // A and B both stay queued: the block leaves A unsettled and B is never sent.
  EXPECT_EQ(f.armazem.Buscar(a.id)->estado, msg::k_na_fila);
  EXPECT_EQ(f.armazem.Buscar(b.id)->estado, msg::k_na_fila) << "the frozen lane sent nothing after 678";
  const auto chamadas = f.motor.Chamadas();
  EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), "envio B"), 0);
  const TEstadoFaixa faixa = f.armazem.LerFaixa("L1|recepcao");
  const auto agora = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // congelada_ate is in epoch seconds and must lie at least 59 minutes ahead, read back from the
  // stored lane state.
  EXPECT_GE(faixa.congelada_ate, agora + 59 * 60) << "frozen for the hour, across a restart";
}

TEST(ExecutorJobs, RestartSettlesAnAttemptThatGotNoAnswer) {
  Fila f;
  const TJob a = f.incluir(documento("A", "L1"));
  // The attempt is opened on the store before any executor exists, as if the process had died
  // mid-send; on start the executor must settle it by a query.
  f.armazem.IniciarTentativa(a.id, "envio", std::string(msg::k_enviando)); // then killed
  f.motor.Consulta("A", respondida(100, "P3"));
  f.iniciar();
  EXPECT_EQ(f.final(a.id).estado, msg::k_autorizado);
  f.executor->Parar();
  EXPECT_EQ(f.motor.Chamadas(), std::vector<std::string>{"consulta A"}) << "never sent again blindly";
}

TEST(ExecutorJobs, LanesBackingOffAskTheAuthorizersStatusOnceBeforeSending) {
  Fila f;
  // Two CNPJs of one authorizer, both lanes recovering from a pause.
  const TJob a = f.incluir(documento("A", "C1|43|2|57"));
  const TJob b = f.incluir(documento("B", "C2|43|2|57"));
  f.armazem.GravarFaixa("C1|43|2|57|recepcao", {0, 1, 0});
  f.armazem.GravarFaixa("C2|43|2|57|recepcao", {0, 1, 0});
  f.motor.StatusDe("C1|43|2|57", respondida(107));
  f.motor.StatusDe("C2|43|2|57", respondida(107));
  f.motor.Envio("A", respondida(100));
  f.motor.Envio("B", respondida(100));
  f.iniciar();
  EXPECT_EQ(f.final(a.id).estado, msg::k_autorizado);
  EXPECT_EQ(f.final(b.id).estado, msg::k_autorizado);
  f.executor->Parar();
  const auto chamadas = f.motor.Chamadas();
  const auto status = std::count_if(chamadas.begin(), chamadas.end(),
                                    [](const std::string& c) { return c.rfind("status", 0) == 0; });
  // The second lane either waited for the first one's answer or used it.
  EXPECT_LE(status, 1) << "one status query per authorizer per interval";
  // Whichever lane went first, a status query came before any sending.
  EXPECT_EQ(chamadas.front().rfind("status", 0), 0u) << "asked before sending";
}

TEST(Faixa, ReactionsAndBackOffSteps) {
  // clang-format off
  const struct { const char* why; int cStat; bool sem_resposta; TReacaoFaixa reacao; } k_casos[] = {
    {"authorized",                 100, false, TReacaoFaixa::seguir},
    {"a rejection",                539, false, TReacaoFaixa::seguir},
    {"CT-e / MDF-e misuse block",  678, false, TReacaoFaixa::congelar},
    {"NF-e misuse block",          656, false, TReacaoFaixa::congelar},
    {"service paused",             108, false, TReacaoFaixa::esperar},
    {"service paused, no forecast",109, false, TReacaoFaixa::esperar},
    {"time-out",                     0, true,  TReacaoFaixa::esperar},
  };
  // clang-format on
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ReacaoAoCStat(c.cStat, c.sem_resposta), c.reacao);
  }
  // Calling Liberar with esperar five times from t0 walks the back-off steps 15 s, 120 s, 300 s
  // and 900 s, then stays at 900 s.
  TFaixa faixa("L|recepcao", 0ms);
  const auto t0 = TFaixa::Relogio::now();
  std::vector<long> esperas;
  for (int i = 0; i < 5; ++i)
    esperas.push_back(std::chrono::duration_cast<std::chrono::seconds>(
                          faixa.Liberar(TReacaoFaixa::esperar, t0, t0, 60min))
                          .count());
  EXPECT_EQ(esperas, (std::vector<long>{15, 120, 300, 900, 900}));
  faixa.Liberar(TReacaoFaixa::seguir, t0, t0, 60min);
  EXPECT_EQ(faixa.Nivel(), 0) << "an answer resets the back-off";
  // A freeze waits for the whole period passed in, here 60 minutes.
  EXPECT_EQ(faixa.Liberar(TReacaoFaixa::congelar, t0, t0, 60min), std::chrono::milliseconds(60min));
}

} // namespace
} // namespace jobs
