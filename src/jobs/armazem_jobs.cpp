/*
 * Keeps jobs, their attempts, per-lane state and an outbox of state-change events in one SQLite
 * file. The query methods take m_guarda, and those that write several rows run inside a
 * TTransacao, so a job's change and its outbox event commit together or not at all.
 * IniciarTentativa opens an attempt and moves the job without an outbox entry; ConcluirTentativa
 * closes it, applies the outcome and adds an event only when the state differs from the last one
 * told. Readers page through jobs and the outbox by id after a given one.
 */
#include "jobs/armazem_jobs.hpp"

#include "jobs/messages.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jobs {

// Carries the name of the failing call and the connection's last SQLite message; a null connection
// gets a fixed text instead.
void throw_sqlite(sqlite3* db, const char* call) {
  throw EArmazemJobs(fmt::format(fmt::runtime(msg::k_erro_armazem), call,
                                 db ? sqlite3_errmsg(db) : "sem conexão"));
}

namespace {

// clang-format off
// Migration i brings the schema from version i to i + 1.
constexpr std::array<const char*, k_versao_esquema> k_migracoes = {
R"sql(
CREATE TABLE jobs (
  id            INTEGER PRIMARY KEY,
  idempotencia  TEXT NOT NULL UNIQUE,
  tipo          TEXT NOT NULL,
  chave         TEXT NOT NULL,
  modelo        TEXT NOT NULL,
  emissor       TEXT NOT NULL,
  faixa         TEXT NOT NULL,
  estado        TEXT NOT NULL,
  cstat         INTEGER NOT NULL DEFAULT 0,
  xmotivo       TEXT NOT NULL DEFAULT '',
  protocolo     TEXT NOT NULL DEFAULT '',
  corpo         BLOB NOT NULL,
  conteudo      BLOB NOT NULL,
  configuracao  TEXT NOT NULL,
  falhas        INTEGER NOT NULL DEFAULT 0,
  criado        INTEGER NOT NULL,
  atualizado    INTEGER NOT NULL
);
CREATE INDEX jobs_chave ON jobs(chave, tipo);
CREATE INDEX jobs_emissor_estado ON jobs(emissor, estado, id);
CREATE INDEX jobs_estado ON jobs(estado, id);
CREATE TABLE tentativas (
  id         INTEGER PRIMARY KEY,
  job_id     INTEGER NOT NULL REFERENCES jobs(id),
  acao       TEXT NOT NULL,
  inicio     INTEGER NOT NULL,
  fim        INTEGER,
  cstat      INTEGER NOT NULL DEFAULT 0,
  resultado  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX tentativas_job ON tentativas(job_id);
CREATE INDEX tentativas_abertas ON tentativas(fim) WHERE fim IS NULL;
CREATE TABLE faixas (
  chave          TEXT PRIMARY KEY,
  congelada_ate  INTEGER NOT NULL DEFAULT 0,
  nivel_espera   INTEGER NOT NULL DEFAULT 0,
  pronta_em      INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE outbox (
  id          INTEGER PRIMARY KEY,
  evento_id   TEXT NOT NULL UNIQUE,
  job_id      INTEGER NOT NULL REFERENCES jobs(id),
  emissor     TEXT NOT NULL,
  corpo       TEXT NOT NULL,
  criado      INTEGER NOT NULL,
  estado      TEXT NOT NULL DEFAULT 'pendente',
  tentativas  INTEGER NOT NULL DEFAULT 0,
  proxima     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX outbox_estado ON outbox(estado, proxima);
)sql",
};

// Column list of every job SELECT; ler_job reads by these positions, so the two must change
// together.
constexpr const char* k_colunas_job =
    "id, idempotencia, tipo, chave, modelo, emissor, faixa, estado, cstat, xmotivo, protocolo, "
    "corpo, conteudo, configuracao, falhas, criado, atualizado";
// clang-format on

std::int64_t agora() {
  // Timestamps are whole seconds of the system clock since its epoch.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Binds by position; text and blobs are copied by SQLite.
class TLigacao {
public:
  // Holds the statement without owning it; each bind advances a 1-based parameter index, so calls
  // must follow placeholder order, and with ?1 to ?4 the nth call fills ?n.
  TLigacao(sqlite3* db, sqlite3_stmt* s) : m_db(db), m_s(s) {}
  TLigacao& texto(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as a freshly dumped JSON
    // string may be passed.
    verificar(sqlite3_bind_text(m_s, ++m_i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  TLigacao& blob(const std::string& v) {
    verificar(sqlite3_bind_blob(m_s, ++m_i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  TLigacao& inteiro(std::int64_t v) {
    verificar(sqlite3_bind_int64(m_s, ++m_i, v));
    return *this;
  }

private:
  void verificar(int rc) {
    if (rc != SQLITE_OK)
      throw_sqlite(m_db, "sqlite3_bind");
  }
  sqlite3* m_db;
  sqlite3_stmt* m_s;
  int m_i = 0;
};

// Reads raw bytes, keeping embedded zero bytes; the length is asked after the pointer, and a NULL
// or empty column gives an empty string.
std::string coluna_texto(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  const int n = sqlite3_column_bytes(s, i);
  return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

// True while a row is there; throws on failure.
bool passo(sqlite3* db, sqlite3_stmt* s) {
  // Any result other than a row or done, such as busy or a constraint failure, throws, which rolls
  // back the enclosing transaction.
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  throw_sqlite(db, "sqlite3_step");
}

TJob ler_job(sqlite3_stmt* s) {
  TJob j;
  j.id = sqlite3_column_int64(s, 0);
  j.idempotencia = coluna_texto(s, 1);
  j.tipo = coluna_texto(s, 2);
  j.chave = coluna_texto(s, 3);
  j.modelo = coluna_texto(s, 4);
  j.emissor = coluna_texto(s, 5);
  j.faixa = coluna_texto(s, 6);
  j.estado = coluna_texto(s, 7);
  j.cStat = sqlite3_column_int(s, 8);
  j.xMotivo = coluna_texto(s, 9);
  j.protocolo = coluna_texto(s, 10);
  j.corpo = coluna_texto(s, 11);
  j.conteudo = coluna_texto(s, 12);
  j.configuracao = coluna_texto(s, 13);
  j.falhas = sqlite3_column_int(s, 14);
  j.criado = sqlite3_column_int64(s, 15);
  j.atualizado = sqlite3_column_int64(s, 16);
  return j;
}

// A write transaction: rolled back unless committed.
class TTransacao {
public:
  explicit TTransacao(sqlite3* db) : m_db(db) {
    // IMMEDIATE takes the write lock at the start, so waiting on another writer happens here under
    // the busy timeout rather than partway through the changes.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw_sqlite(m_db, "BEGIN");
  }
  ~TTransacao() {
    // An early return or exception before Confirmar undoes the whole transaction; the rollback's
    // own result is ignored.
    if (!m_confirmada)
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  TTransacao(const TTransacao&) = delete;
  TTransacao& operator=(const TTransacao&) = delete;
  void Confirmar() {
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw_sqlite(m_db, "COMMIT");
    // Set only after a successful COMMIT, so a failed commit is still rolled back by the
    // destructor.
    m_confirmada = true;
  }

private:
  sqlite3* m_db;
  bool m_confirmada = false;
};

} // namespace

bool EstadoFinal(const std::string& estado) {
  // Any state other than these three counts as final, including text no code sets.
  return estado != msg::k_na_fila && estado != msg::k_enviando && estado != msg::k_pendente;
}

TArmazemJobs::TArmazemJobs(const std::filesystem::path& arquivo) {
  std::error_code ec;
  // Errors creating the directories are ignored here; an unusable path shows up when the file is
  // opened.
  if (arquivo.has_parent_path())
    std::filesystem::create_directories(arquivo.parent_path(), ec);
  // The jobs carry the settings of their requests: the file is the owner's alone.
  const int fd = ::open(arquivo.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // Creating a missing file with mode 0600 before SQLite opens it keeps it owner-only; an existing
  // file keeps its mode, and a failed open is left for sqlite3_open_v2 to report.
  if (fd >= 0)
    ::close(fd);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(arquivo.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  // Owned before rc is checked: SQLite may return a handle even when opening fails, which must be
  // closed and whose message throw_sqlite reads.
  m_db.reset(db);
  if (rc != SQLITE_OK)
    throw_sqlite(db, "sqlite3_open_v2");
  // A locked database is retried for up to 5000 ms before a call fails as busy; WAL lets readers
  // proceed beside one writer, FULL syncs every commit, and foreign keys are enforced only when
  // switched on for the connection.
  sqlite3_busy_timeout(m_db.get(), 5000);
  Executar("PRAGMA journal_mode=WAL");
  Executar("PRAGMA synchronous=FULL");
  Executar("PRAGMA foreign_keys=ON");
  // Runs without m_guarda, inside the constructor before any other call can reach the object.
  Migrar();
}

void TArmazemJobs::Executar(const char* sql) {
  char* erro = nullptr;
  if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &erro) != SQLITE_OK) {
    const std::string texto = erro ? erro : "";
    // The message buffer comes from SQLite and is copied before sqlite3_free releases it.
    sqlite3_free(erro);
    throw EArmazemJobs(fmt::format(fmt::runtime(msg::k_erro_armazem), "sqlite3_exec", texto));
  }
}

StmtPtr TArmazemJobs::Preparar(const char* sql) {
  sqlite3_stmt* s = nullptr;
  // Only the first statement in sql is compiled; the tail is not asked for.
  if (sqlite3_prepare_v2(m_db.get(), sql, -1, &s, nullptr) != SQLITE_OK)
    throw_sqlite(m_db.get(), "sqlite3_prepare_v2");
  return StmtPtr{s};
}

int TArmazemJobs::VersaoEsquema() {
  const std::lock_guard<std::mutex> trava(m_guarda);
  auto s = Preparar("PRAGMA user_version");
  return passo(m_db.get(), s.get()) ? sqlite3_column_int(s.get(), 0) : 0;
}

void TArmazemJobs::Migrar() {
  // Reading the version and running the migrations in one transaction means a failed migration
  // leaves the file at its old version.
  TTransacao t(m_db.get());
  int versao = 0;
  {
    auto s = Preparar("PRAGMA user_version");
    if (passo(m_db.get(), s.get()))
      versao = sqlite3_column_int(s.get(), 0);
  }
  // A file from a newer schema is refused and the transaction rolls back untouched.
  if (versao > k_versao_esquema)
    throw EArmazemJobs(
        fmt::format(fmt::runtime(msg::k_versao_esquema_nova), versao, k_versao_esquema));
  // A file at version 0 runs every migration from index 0 in order; one already at
  // k_versao_esquema runs none and only has its version rewritten.
  for (; versao < k_versao_esquema; ++versao)
    Executar(k_migracoes[static_cast<std::size_t>(versao)]);
  Executar(fmt::format("PRAGMA user_version={}", k_versao_esquema).c_str());
  t.Confirmar();
}

// Called with m_guarda held, inside the caller's transaction. Job 42 in attempt 7 gets an id
// starting "42-7-" followed by its state; INSERT OR IGNORE on the unique evento_id means the same
// change told twice adds no row.
void TArmazemJobs::IncluirSaida(const TJob& job, std::int64_t tentativa_id) {
  // The event id tells the receivers one state change from another.
  const std::string evento_id = fmt::format("{}-{}-{}", job.id, tentativa_id, job.estado);
  const nlohmann::ordered_json corpo = {
      {"event_id", evento_id}, {"chave", job.chave},     {"tipo", job.tipo},
      {"estado", job.estado},  {"cStat", job.cStat},     {"xMotivo", job.xMotivo},
      {"protocolo", job.protocolo}, {"idempotencia", job.idempotencia}};
  auto s = Preparar("INSERT OR IGNORE INTO outbox(evento_id, job_id, emissor, corpo, criado) "
                    "VALUES(?, ?, ?, ?, ?)");
  TLigacao(m_db.get(), s.get())
      .texto(evento_id)
      .inteiro(job.id)
      .texto(job.emissor)
      .texto(corpo.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
      .inteiro(agora());
  passo(m_db.get(), s.get());
}

// A known idempotency key returns the stored job, as existente when body, type and key all match
// and as conflito otherwise; both early returns write nothing.
TResultadoInclusao TArmazemJobs::Incluir(TJob novo) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  TTransacao t(m_db.get());
  {
    auto s = Preparar(
        fmt::format("SELECT {} FROM jobs WHERE idempotencia = ?", k_colunas_job).c_str());
    TLigacao(m_db.get(), s.get()).texto(novo.idempotencia);
    if (passo(m_db.get(), s.get())) {
      TJob existente = ler_job(s.get());
      const bool igual = existente.corpo == novo.corpo && existente.tipo == novo.tipo &&
                         existente.chave == novo.chave;
      return {igual ? TInclusao::existente : TInclusao::conflito, std::move(existente)};
    }
  }
  // Only rejected or failed documents free their key; any other state, final or not, blocks a new
  // document job for it.
  if (novo.tipo == "documento") {
    // One document, one job: another request for a key already queued or
    // authorized would send it twice.
    auto s = Preparar(fmt::format("SELECT {} FROM jobs WHERE chave = ? AND tipo = 'documento' AND "
                                  "estado NOT IN ('rejeitado', 'erro') LIMIT 1",
                                  k_colunas_job)
                          .c_str());
    TLigacao(m_db.get(), s.get()).texto(novo.chave);
    if (passo(m_db.get(), s.get()))
      return {TInclusao::conflito, ler_job(s.get())};
  }
  // The caller's estado and timestamps are overwritten; the stored cstat, xmotivo, protocolo and
  // falhas take their table defaults.
  novo.estado = msg::k_na_fila;
  novo.criado = novo.atualizado = agora();
  auto s = Preparar("INSERT INTO jobs(idempotencia, tipo, chave, modelo, emissor, faixa, estado, "
                    "corpo, conteudo, configuracao, criado, atualizado) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  TLigacao(m_db.get(), s.get())
      .texto(novo.idempotencia)
      .texto(novo.tipo)
      .texto(novo.chave)
      .texto(novo.modelo)
      .texto(novo.emissor)
      .texto(novo.faixa)
      .texto(novo.estado)
      .blob(novo.corpo)
      .blob(novo.conteudo)
      .texto(novo.configuracao)
      .inteiro(novo.criado)
      .inteiro(novo.atualizado);
  passo(m_db.get(), s.get());
  // The id is read before the outbox insert, which would change last_insert_rowid.
  novo.id = sqlite3_last_insert_rowid(m_db.get());
  // Attempt 0 marks the event of the job's creation.
  IncluirSaida(novo, 0);
  t.Confirmar();
  return {TInclusao::criado, std::move(novo)};
}

// An unknown id gives nullopt.
std::optional<TJob> TArmazemJobs::Buscar(std::int64_t id) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  auto s = Preparar(fmt::format("SELECT {} FROM jobs WHERE id = ?", k_colunas_job).c_str());
  TLigacao(m_db.get(), s.get()).inteiro(id);
  if (!passo(m_db.get(), s.get()))
    return std::nullopt;
  return ler_job(s.get());
}

std::optional<TJob> TArmazemJobs::BuscarDocumento(const std::string& chave) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // When a key has several document jobs, such as earlier ones rejected, the newest by id is
  // returned.
  auto s = Preparar(fmt::format("SELECT {} FROM jobs WHERE chave = ? AND tipo = 'documento' "
                                "ORDER BY id DESC LIMIT 1",
                                k_colunas_job)
                        .c_str());
  TLigacao(m_db.get(), s.get()).texto(chave);
  if (!passo(m_db.get(), s.get()))
    return std::nullopt;
  return ler_job(s.get());
}

std::vector<TJob> TArmazemJobs::Listar(const std::string& emissor, const std::string& estado,
                                       std::int64_t apos, std::size_t limite) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // An empty emissor or estado matches every row. With apos 0 and limite 50 the first 50 jobs come
  // back; the next page passes the last id returned.
  auto s = Preparar(fmt::format("SELECT {} FROM jobs WHERE (?1 = '' OR emissor = ?1) AND "
                                "(?2 = '' OR estado = ?2) AND id > ?3 ORDER BY id LIMIT ?4",
                                k_colunas_job)
                        .c_str());
  TLigacao(m_db.get(), s.get())
      .texto(emissor)
      .texto(estado)
      .inteiro(apos)
      .inteiro(static_cast<std::int64_t>(limite));
  std::vector<TJob> jobs;
  while (passo(m_db.get(), s.get()))
    jobs.push_back(ler_job(s.get()));
  return jobs;
}

std::vector<TJob> TArmazemJobs::EventosDaChave(const std::string& chave) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // Event jobs of the key in creation order.
  auto s = Preparar(
      fmt::format("SELECT {} FROM jobs WHERE chave = ? AND tipo = 'evento' ORDER BY id", k_colunas_job)
          .c_str());
  TLigacao(m_db.get(), s.get()).texto(chave);
  std::vector<TJob> jobs;
  while (passo(m_db.get(), s.get()))
    jobs.push_back(ler_job(s.get()));
  return jobs;
}

std::vector<TJob> TArmazemJobs::Ativos() {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // Jobs whose state is na_fila, enviando or pendente, oldest first.
  auto s = Preparar(fmt::format("SELECT {} FROM jobs WHERE estado IN ('na_fila', 'enviando', "
                                "'pendente') ORDER BY id",
                                k_colunas_job)
                        .c_str());
  std::vector<TJob> jobs;
  while (passo(m_db.get(), s.get()))
    jobs.push_back(ler_job(s.get()));
  return jobs;
}

std::int64_t TArmazemJobs::IniciarTentativa(std::int64_t job_id, const std::string& acao,
                                            const std::string& estado) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  TTransacao t(m_db.get());
  auto s = Preparar("INSERT INTO tentativas(job_id, acao, inicio) VALUES(?, ?, ?)");
  TLigacao(m_db.get(), s.get()).inteiro(job_id).texto(acao).inteiro(agora());
  passo(m_db.get(), s.get());
  const std::int64_t id = sqlite3_last_insert_rowid(m_db.get());
  auto u = Preparar("UPDATE jobs SET estado = ?, atualizado = ? WHERE id = ?");
  TLigacao(m_db.get(), u.get()).texto(estado).inteiro(agora()).inteiro(job_id);
  passo(m_db.get(), u.get());
  t.Confirmar();
  return id;
}

void TArmazemJobs::ConcluirTentativa(std::int64_t tentativa_id, const TDesfecho& d) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  TTransacao t(m_db.get());
  auto f = Preparar("UPDATE tentativas SET fim = ?, cstat = ?, resultado = ? WHERE id = ? "
                    "RETURNING job_id");
  TLigacao(m_db.get(), f.get()).inteiro(agora()).inteiro(d.cStat).texto(d.resultado).inteiro(tentativa_id);
  // An attempt id matching no row throws, and the transaction rolls back.
  if (!passo(m_db.get(), f.get()))
    throw EArmazemJobs(fmt::format(fmt::runtime(msg::k_erro_armazem), "tentativa",
                                   std::to_string(tentativa_id)));
  const std::int64_t job_id = sqlite3_column_int64(f.get(), 0);
  // Each statement is released before the next is prepared.
  f.reset();
  auto l = Preparar(fmt::format("SELECT {} FROM jobs WHERE id = ?", k_colunas_job).c_str());
  TLigacao(m_db.get(), l.get()).inteiro(job_id);
  if (!passo(m_db.get(), l.get()))
    throw EArmazemJobs(
        fmt::format(fmt::runtime(msg::k_erro_armazem), "job", std::to_string(job_id)));
  TJob job = ler_job(l.get());
  l.reset();
  // The state before the attempt began is the one the outbox last told.
  auto a = Preparar("SELECT json_extract(corpo, '$.estado') FROM outbox WHERE job_id = ? "
                    "ORDER BY id DESC LIMIT 1");
  TLigacao(m_db.get(), a.get()).inteiro(job_id);
  // A job with no outbox row gives empty text, which differs from any state and so always adds an
  // event.
  const std::string contado = passo(m_db.get(), a.get()) ? coluna_texto(a.get(), 0) : std::string();
  a.reset();
  job.estado = d.estado;
  job.cStat = d.cStat;
  job.xMotivo = d.xMotivo;
  // An empty protocolo keeps the one already stored.
  if (!d.protocolo.empty())
    job.protocolo = d.protocolo;
  // zera resets the failure count, soma adds one, any other value keeps it.
  job.falhas = d.falhas == TDesfecho::Falha::zera ? 0
               : d.falhas == TDesfecho::Falha::soma ? job.falhas + 1
                                                    : job.falhas;
  auto u = Preparar("UPDATE jobs SET estado = ?, cstat = ?, xmotivo = ?, protocolo = ?, "
                    "falhas = ?, atualizado = ? WHERE id = ?");
  TLigacao(m_db.get(), u.get())
      .texto(job.estado)
      .inteiro(job.cStat)
      .texto(job.xMotivo)
      .texto(job.protocolo)
      .inteiro(job.falhas)
      .inteiro(agora())
      .inteiro(job_id);
  passo(m_db.get(), u.get());
  // A job last told as na_fila, moved on when the attempt began and ending back in na_fila, adds
  // no event; ending in any other state adds one carrying this attempt's id.
  if (contado != job.estado)
    IncluirSaida(job, tentativa_id);
  t.Confirmar();
}

int TArmazemJobs::SepararInterrompidas() {
  const std::lock_guard<std::mutex> trava(m_guarda);
  TTransacao t(m_db.get());
  // An event sent again is answered as a duplicate, which the event
  // service recovers: it goes back to the queue.
  auto u = Preparar("UPDATE jobs SET estado = CASE tipo WHEN 'evento' THEN 'na_fila' ELSE "
                    "'pendente' END, atualizado = ?1 WHERE id IN "
                    "(SELECT job_id FROM tentativas WHERE fim IS NULL AND acao = 'envio') "
                    "OR estado = 'enviando'");
  TLigacao(m_db.get(), u.get()).inteiro(agora());
  passo(m_db.get(), u.get());
  // The number of jobs moved, as counted by the UPDATE.
  const int n = sqlite3_changes(m_db.get());
  // Every attempt still open is closed with the interrupted text, whatever its action.
  auto f = Preparar("UPDATE tentativas SET fim = ?, resultado = ? WHERE fim IS NULL");
  TLigacao(m_db.get(), f.get()).inteiro(agora()).texto(std::string(msg::k_interrompida));
  passo(m_db.get(), f.get());
  t.Confirmar();
  return n;
}

bool TArmazemJobs::MudarEstadoDocumento(const std::string& chave, const std::string& de,
                                        const std::string& para) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  TTransacao t(m_db.get());
  auto s = Preparar(fmt::format("UPDATE jobs SET estado = ?, atualizado = ? WHERE chave = ? AND "
                                "tipo = 'documento' AND estado = ? RETURNING {}",
                                k_colunas_job)
                        .c_str());
  TLigacao(m_db.get(), s.get()).texto(para).inteiro(agora()).texto(chave).texto(de);
  // With no document for the key in state de, nothing changes, false is returned and the
  // transaction rolls back on leaving.
  if (!passo(m_db.get(), s.get()))
    return false;
  const TJob job = ler_job(s.get());
  s.reset();
  // The change is told with attempt 0 in its event id.
  IncluirSaida(job, 0);
  t.Confirmar();
  return true;
}

std::vector<TTentativa> TArmazemJobs::Tentativas(std::int64_t job_id) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  auto s = Preparar("SELECT id, job_id, acao, inicio, fim, cstat, resultado FROM tentativas "
                    "WHERE job_id = ? ORDER BY id");
  TLigacao(m_db.get(), s.get()).inteiro(job_id);
  std::vector<TTentativa> r;
  while (passo(m_db.get(), s.get())) {
    TTentativa x;
    x.id = sqlite3_column_int64(s.get(), 0);
    x.job_id = sqlite3_column_int64(s.get(), 1);
    x.acao = coluna_texto(s.get(), 2);
    x.inicio = sqlite3_column_int64(s.get(), 3);
    // fim stays unset for an attempt still open.
    if (sqlite3_column_type(s.get(), 4) != SQLITE_NULL)
      x.fim = sqlite3_column_int64(s.get(), 4);
    x.cStat = sqlite3_column_int(s.get(), 5);
    x.resultado = coluna_texto(s.get(), 6);
    r.push_back(std::move(x));
  }
  return r;
}

std::vector<TSaida> TArmazemJobs::Saidas(std::int64_t apos, std::size_t limite) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // Outbox rows after id apos in id order, at most limite, with their delivery state.
  auto s = Preparar("SELECT id, evento_id, job_id, emissor, corpo, estado FROM outbox "
                    "WHERE id > ? ORDER BY id LIMIT ?");
  TLigacao(m_db.get(), s.get()).inteiro(apos).inteiro(static_cast<std::int64_t>(limite));
  std::vector<TSaida> r;
  while (passo(m_db.get(), s.get()))
    r.push_back({sqlite3_column_int64(s.get(), 0), coluna_texto(s.get(), 1),
                 sqlite3_column_int64(s.get(), 2), coluna_texto(s.get(), 3),
                 coluna_texto(s.get(), 4), coluna_texto(s.get(), 5)});
  return r;
}

TEstadoFaixa TArmazemJobs::LerFaixa(const std::string& faixa) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  auto s = Preparar("SELECT congelada_ate, nivel_espera, pronta_em FROM faixas WHERE chave = ?");
  TLigacao(m_db.get(), s.get()).texto(faixa);
  // A lane with no row reads as a default TEstadoFaixa.
  if (!passo(m_db.get(), s.get()))
    return {};
  return {sqlite3_column_int64(s.get(), 0), sqlite3_column_int(s.get(), 1),
          sqlite3_column_int64(s.get(), 2)};
}

void TArmazemJobs::GravarFaixa(const std::string& faixa, const TEstadoFaixa& e) {
  const std::lock_guard<std::mutex> trava(m_guarda);
  // Inserts the lane or overwrites all three values of an existing one; a single statement, so no
  // explicit transaction.
  auto s = Preparar("INSERT INTO faixas(chave, congelada_ate, nivel_espera, pronta_em) "
                    "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(chave) DO UPDATE SET "
                    "congelada_ate = ?2, nivel_espera = ?3, pronta_em = ?4");
  TLigacao(m_db.get(), s.get())
      .texto(faixa)
      .inteiro(e.congelada_ate)
      .inteiro(e.nivel_espera)
      .inteiro(e.pronta_em);
  passo(m_db.get(), s.get());
}

} // namespace jobs
