/*
 * Tests the SQLite job store: schema creation with file mode and WAL, refusal of a newer schema,
 * idempotent inclusion, journaling of attempts with outbox rows, recovery of attempts left open,
 * filtered keyset listing and persisted lane state. Each test opens a fresh database in a
 * temporary directory, and several destroy and reopen a TArmazemJobs on the same file to check
 * what the file itself keeps.
 */
#include "jobs/armazem_jobs.hpp"
#include "jobs/messages.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace jobs {
namespace {

// The idempotency key defaults to the document key; a third argument sets it apart, so tests can
// make the two keys disagree.
TJob documento(const std::string& chave, const std::string& corpo,
               const std::string& idempotencia = "") {
  TJob j;
  j.idempotencia = idempotencia.empty() ? chave : idempotencia;
  j.tipo = "documento";
  j.chave = chave;
  j.modelo = "CTe";
  j.emissor = "E1";
  j.faixa = "11222333000181|35|2|57";
  j.corpo = corpo;
  j.conteudo = "<CTe>" + corpo + "</CTe>";
  j.configuracao = R"([["X-Token-Emissor","E1"]])";
  return j;
}

TEST(ArmazemJobs, CreatesTheSchemaDurablyAndOwnerOnly) {
  test::TempDir tmp;
  // The test makes no dados directory itself, so stat succeeding means the store created the
  // parent directory.
  const auto arquivo = tmp.path() / "dados" / "jobs.db";
  TArmazemJobs armazem(arquivo);
  EXPECT_EQ(armazem.VersaoEsquema(), k_versao_esquema);
  struct stat st{};
  ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
  // The 0777 mask keeps only the permission bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the jobs keep their requests' settings headers";
  // WAL survives the connection: it is the database's mode.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(arquivo.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(ArmazemJobs, RefusesAStoreOfANewerSchemaAndKeepsItsJobs) {
  test::TempDir tmp;
  const auto arquivo = tmp.path() / "jobs.db";
  {
    TArmazemJobs armazem(arquivo);
    armazem.Incluir(documento("K1", "a"));
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &db), SQLITE_OK);
    // A user_version above what the store knows stands for a schema written by a newer build.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  EXPECT_THROW(TArmazemJobs{arquivo}, EArmazemJobs);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &db), SQLITE_OK);
    // Setting the version back lets the store open again; finding K1 shows the refused open
    // changed nothing in the file.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // Opening again migrates nothing and loses nothing.
  TArmazemJobs armazem(arquivo);
  ASSERT_TRUE(armazem.BuscarDocumento("K1"));
}

TEST(ArmazemJobs, IdempotencyKeyGivesTheSameJobOrAConflict) {
  test::TempDir tmp;
  TArmazemJobs armazem(tmp.path() / "jobs.db");
  const auto primeiro = armazem.Incluir(documento("K1", "a"));
  ASSERT_EQ(primeiro.resultado, TInclusao::criado);
  EXPECT_EQ(primeiro.job.estado, msg::k_na_fila);

  // Every case resubmits something close to K1's job; all must answer with the first job's id, and
  // only an exact repeat of key and body counts as existente.
  const struct {
    const char* why;
    TJob job;
    TInclusao esperado;
  } k_casos[] = {
      {"same key, same body: the job made before", documento("K1", "a"), TInclusao::existente},
      {"same key, other body", documento("K1", "b"), TInclusao::conflito},
      {"the caller's key reused for another document", documento("K2", "a", "K1"), TInclusao::conflito},
      {"another key for a document already queued", documento("K1", "a", "ref-9"), TInclusao::conflito},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    const auto r = armazem.Incluir(c.job);
    EXPECT_EQ(r.resultado, c.esperado);
    EXPECT_EQ(r.job.id, primeiro.job.id);
  }
  // Empty filters and cursor 0 list everything; a single row proves no case inserted a job.
  EXPECT_EQ(armazem.Listar("", "", 0, 10).size(), 1u);
}

TEST(ArmazemJobs, AttemptAndOutcomeAreJournaledWithOneOutboxRowPerStateChange) {
  test::TempDir tmp;
  TArmazemJobs armazem(tmp.path() / "jobs.db");
  const TJob job = armazem.Incluir(documento("K1", "a")).job;
  // Starting an attempt moves the job to enviando and opens an attempt row with no end.
  const auto t = armazem.IniciarTentativa(job.id, "envio", std::string(msg::k_enviando));
  EXPECT_EQ(armazem.Buscar(job.id)->estado, msg::k_enviando);
  ASSERT_EQ(armazem.Tentativas(job.id).size(), 1u);
  EXPECT_FALSE(armazem.Tentativas(job.id)[0].fim) << "open until the answer is stored";

  TDesfecho d;
  d.estado = msg::k_autorizado;
  d.cStat = 100;
  d.xMotivo = "Autorizado o uso do CT-e";
  d.protocolo = "135000000000001";
  d.resultado = "100";
  armazem.ConcluirTentativa(t, d);

  const TJob depois = *armazem.Buscar(job.id);
  EXPECT_EQ(depois.estado, msg::k_autorizado);
  EXPECT_EQ(depois.protocolo, "135000000000001");
  EXPECT_TRUE(armazem.Tentativas(job.id)[0].fim);
  const auto saidas = armazem.Saidas(0, 10);
  // Only the creation and the final outcome wrote outbox rows; the enviando step of the attempt
  // wrote none.
  ASSERT_EQ(saidas.size(), 2u); // na_fila, autorizado
  EXPECT_NE(saidas[0].corpo.find("\"na_fila\""), std::string::npos);
  EXPECT_NE(saidas[1].corpo.find("\"autorizado\""), std::string::npos);
  EXPECT_NE(saidas[0].evento_id, saidas[1].evento_id);

  // An attempt that leaves the state as it was tells nobody.
  const TJob outro = armazem.Incluir(documento("K2", "b")).job;
  const auto t2 = armazem.IniciarTentativa(outro.id, "envio", std::string(msg::k_enviando));
  TDesfecho pausa;
  pausa.estado = msg::k_na_fila;
  pausa.cStat = 108;
  armazem.ConcluirTentativa(t2, pausa);
  // K2's creation adds the third row; its attempt ends back in na_fila, the state it started in,
  // so it adds no fourth.
  EXPECT_EQ(armazem.Saidas(0, 10).size(), 3u);
}

TEST(ArmazemJobs, AnAttemptLeftOpenByAStopMakesItsJobPending) {
  test::TempDir tmp;
  const auto arquivo = tmp.path() / "jobs.db";
  std::int64_t id = 0;
  {
    TArmazemJobs armazem(arquivo);
    id = armazem.Incluir(documento("K1", "a")).job.id;
    armazem.Incluir(documento("K2", "b"));
    // The store is destroyed with this attempt still open, as if the process died mid-send.
    armazem.IniciarTentativa(id, "envio", std::string(msg::k_enviando));
    // The process ends here, before any answer.
  }
  TArmazemJobs armazem(arquivo);
  // Only K1 had an open attempt, so one is settled; K2, never attempted, stays in na_fila.
  EXPECT_EQ(armazem.SepararInterrompidas(), 1);
  EXPECT_EQ(armazem.Buscar(id)->estado, msg::k_pendente);
  EXPECT_EQ(armazem.BuscarDocumento("K2")->estado, msg::k_na_fila);
  const auto tentativas = armazem.Tentativas(id);
  ASSERT_EQ(tentativas.size(), 1u);
  EXPECT_TRUE(tentativas[0].fim);
  EXPECT_EQ(tentativas[0].resultado, msg::k_interrompida);
  // Ativos counts both the pending job and the queued one.
  EXPECT_EQ(armazem.Ativos().size(), 2u);
}

TEST(ArmazemJobs, ListsByEmitterAndStateWithKeysetPages) {
  test::TempDir tmp;
  TArmazemJobs armazem(tmp.path() / "jobs.db");
  for (int i = 0; i < 5; ++i) {
    TJob j = documento("K" + std::to_string(i), "x");
    // Even i goes to E1, so E1 holds K0, K2 and K4; a page of two then a page after the last id
    // leaves K4 alone.
    j.emissor = i % 2 ? "E2" : "E1";
    armazem.Incluir(j);
  }
  const auto p1 = armazem.Listar("E1", "na_fila", 0, 2);
  ASSERT_EQ(p1.size(), 2u);
  const auto p2 = armazem.Listar("E1", "na_fila", p1.back().id, 2);
  ASSERT_EQ(p2.size(), 1u);
  EXPECT_EQ(p2[0].chave, "K4");
  EXPECT_TRUE(armazem.Listar("E1", "autorizado", 0, 10).empty());
  // Text from the query is a value, never SQL.
  EXPECT_TRUE(armazem.Listar("E1' OR '1'='1", "", 0, 10).empty());
}

TEST(ArmazemJobs, LaneStateSurvivesReopening) {
  test::TempDir tmp;
  const auto arquivo = tmp.path() / "jobs.db";
  // Each temporary store is destroyed at the end of its statement, so the read sees only what the
  // file kept; a lane never written reads back with level 0.
  TArmazemJobs(arquivo).GravarFaixa("A|recepcao", {1000, 2, 1000});
  const TEstadoFaixa lido = TArmazemJobs(arquivo).LerFaixa("A|recepcao");
  EXPECT_EQ(lido.congelada_ate, 1000);
  EXPECT_EQ(lido.nivel_espera, 2);
  EXPECT_EQ(TArmazemJobs(arquivo).LerFaixa("B|recepcao").nivel_espera, 0);
}

} // namespace
} // namespace jobs
