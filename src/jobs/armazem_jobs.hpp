#pragma once
// The durable store of the job queue: one SQLite file in the data folder
// (WAL journal, synchronous=FULL) holding the jobs, the journal of their
// attempts, the lanes' pacing state and the outbox of state changes. The
// documents themselves stay in the emitters' folders.
//
// Schema (version k_versao_esquema, kept in PRAGMA user_version and brought
// up to date at opening):
//   jobs        one row per document or event to send; `idempotencia` unique
//   tentativas  one row per call made for a job, written before the call,
//               closed (fim, cstat, resultado) after it
//   faixas      per lane: frozen until, back-off level (survive a restart)
//   outbox      one row per state change, written in the same transaction

#include "jobs/sqlite_ptr.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace jobs {

struct EArmazemJobs : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int k_versao_esquema = 1;

struct TJob {
  std::int64_t id = 0;
  std::string idempotencia;
  std::string tipo;    // "documento" or "evento"
  std::string chave;   // the access key of the document
  std::string modelo;  // "CTe" or "MDFe"
  std::string emissor; // the emitter token (folder under "xml")
  std::string faixa;   // the lane's base: CNPJ, state, environment, model
  std::string estado;  // msg::k_na_fila ...
  int cStat = 0;
  std::string xMotivo;
  std::string protocolo;
  std::string corpo;        // the request body as received (idempotency)
  std::string conteudo;     // what is sent: the signed document, the event JSON
  std::string configuracao; // the request's settings headers, as JSON
  int falhas = 0;           // consecutive failures that sent nothing
  std::int64_t criado = 0;  // Unix seconds
  std::int64_t atualizado = 0;
};

enum class TInclusao { criado, existente, conflito };

struct TResultadoInclusao {
  TInclusao resultado;
  TJob job; // the stored job (the new one, or the one the key names)
};

// The outcome of an attempt, stored with the job's new state.
struct TDesfecho {
  std::string estado;
  int cStat = 0;
  std::string xMotivo;
  std::string protocolo; // kept as stored when empty
  std::string resultado; // the journal's account of the call
  enum class Falha { zera, soma, mantem } falhas = Falha::zera;
};

struct TEstadoFaixa {
  std::int64_t congelada_ate = 0; // Unix seconds
  int nivel_espera = 0;           // index into the back-off steps
  std::int64_t pronta_em = 0;     // Unix seconds
};

struct TTentativa {
  std::int64_t id = 0;
  std::int64_t job_id = 0;
  std::string acao; // "envio", "consulta"
  std::int64_t inicio = 0;
  std::optional<std::int64_t> fim;
  int cStat = 0;
  std::string resultado;
};

struct TSaida {
  std::int64_t id = 0;
  std::string evento_id;
  std::int64_t job_id = 0;
  std::string emissor;
  std::string corpo; // JSON
  std::string estado;
};

class TArmazemJobs {
public:
  // Opens (creating) `arquivo` with mode 0600 and its folder, sets WAL and
  // synchronous=FULL, and migrates the schema. Throws EArmazemJobs when the
  // file cannot be opened or its schema is newer than this program's.
  explicit TArmazemJobs(const std::filesystem::path& arquivo);

  int VersaoEsquema();

  // Stores `novo` as "na_fila" with its outbox row, unless a job holds its
  // idempotency key: then that job, `existente` when its body is the same,
  // `conflito` otherwise. A document whose key another document job holds
  // (not rejected nor failed) is a `conflito` with that job too. One
  // transaction.
  TResultadoInclusao Incluir(TJob novo);

  std::optional<TJob> Buscar(std::int64_t id);
  // The document job of `chave` (tipo "documento"), the newest when several.
  std::optional<TJob> BuscarDocumento(const std::string& chave);
  // Jobs of `emissor` (every one when empty) in `estado` (any when empty)
  // with id above `apos`, by id, at most `limite`.
  std::vector<TJob> Listar(const std::string& emissor, const std::string& estado, std::int64_t apos,
                           std::size_t limite);
  // The event jobs of the document `chave`, by id.
  std::vector<TJob> EventosDaChave(const std::string& chave);
  // Jobs not yet final (na_fila, enviando, pendente), by id.
  std::vector<TJob> Ativos();

  // Records an attempt (`acao`) of job `job_id` and sets its state to
  // `estado`, in one durable transaction; returns the attempt's id.
  std::int64_t IniciarTentativa(std::int64_t job_id, const std::string& acao,
                                const std::string& estado);
  // Closes the attempt with `d` and stores the job's new state, and an outbox
  // row when the state changed, in one durable transaction.
  void ConcluirTentativa(std::int64_t tentativa_id, const TDesfecho& d);
  // Marks attempts left open by a stop (no answer stored) as interrupted and
  // their document jobs "pendente", for a situation query to settle (event
  // jobs "na_fila"); returns how many jobs.
  int SepararInterrompidas();
  // Sets the state of the document job of `chave` that is in `de` to
  // `para` (a cancellation registered), with its outbox row; false when
  // there is no such job.
  bool MudarEstadoDocumento(const std::string& chave, const std::string& de, const std::string& para);

  std::vector<TTentativa> Tentativas(std::int64_t job_id);
  std::vector<TSaida> Saidas(std::int64_t apos, std::size_t limite);

  TEstadoFaixa LerFaixa(const std::string& faixa);
  void GravarFaixa(const std::string& faixa, const TEstadoFaixa& estado);

private:
  void Executar(const char* sql);
  StmtPtr Preparar(const char* sql);
  void Migrar();
  void IncluirSaida(const TJob& job, std::int64_t tentativa_id);

  std::mutex m_guarda;
  SqlitePtr m_db;
};

// True for the states a job does not leave.
bool EstadoFinal(const std::string& estado);

} // namespace jobs
