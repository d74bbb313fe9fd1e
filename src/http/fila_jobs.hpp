#pragma once
// The job queue of the running server: its store, the engines over the
// dispatcher and the worker threads, started with the server and stopped
// with it.

#include "http/http_records.hpp"
#include "jobs/armazem_jobs.hpp"
#include "jobs/cofre_senhas.hpp"
#include "jobs/configuracoes_filas.hpp"
#include "jobs/executor_jobs.hpp"
#include "jobs/motor_dispatcher.hpp"

#include <atomic>
#include <string>

namespace http {

class TFilaJobs {
public:
  // Opens the store and starts the workers. Throws jobs::EArmazemJobs when
  // the store cannot be opened.
  explicit TFilaJobs(const jobs::TConfiguracoesFilas& configuracoes);
  ~TFilaJobs();
  TFilaJobs(const TFilaJobs&) = delete;
  TFilaJobs& operator=(const TFilaJobs&) = delete;

  jobs::TArmazemJobs& Armazem() { return m_armazem; }
  jobs::TExecutorJobs& Executor() { return m_executor; }
  const jobs::TCofreSenhas& Cofre() const { return m_cofre; }

private:
  jobs::TArmazemJobs m_armazem;
  jobs::TCofreSenhas m_cofre; // beside the store: "<store>.chave"
  jobs::TMotorDispatcher m_motor;
  jobs::TExecutorJobs m_executor;
};

// The settings headers of a request ("X-" names) as the JSON a job keeps,
// the certificate password encrypted by `cofre`.
std::string ConfiguracaoDosCabecalhos(const TNameValueList& headers, const jobs::TCofreSenhas& cofre);
// The settings a job's stored headers give (THttpHeaderConfig over them), the
// password decrypted (empty when `cofre` cannot: another key file).
config::IConfiguracoesPtr ConfiguracaoDoJob(const std::string& configuracao, const jobs::TCofreSenhas& cofre);

// The running server's queue; null when none runs (or its store failed).
extern std::atomic<TFilaJobs*> FilaJobs;

} // namespace http
