#pragma once
// What the executor asks of the fiscal engines for one job: send it, or ask
// its situation. The real one (TMotorDispatcher) runs the dispatcher's own
// transmission, event and query steps; tests give a fake.

#include "jobs/armazem_jobs.hpp"

#include <string>

namespace jobs {

struct TResposta {
  enum class Tipo {
    respondida,  // SEFAZ answered: cStat holds its status
    desconhecida, // the request left but no answer came: the outcome is unknown
    falha,        // nothing was sent (settings, certificate, connection refused)
  };
  Tipo tipo = Tipo::falha;
  int cStat = 0;
  std::string xMotivo;
  std::string protocolo;
  std::string erro; // the failure's text (desconhecida, falha)
  bool recuperado = false;
};

class IMotorJobs {
public:
  virtual ~IMotorJobs() = default;
  // Transmits the document (signs, validates, sends) or sends the event.
  virtual TResposta Enviar(const TJob& job) = 0;
  // The situation query of the job's document; when it is authorized, the
  // processed document is saved in the emitter's folder as the query saves it.
  virtual TResposta Consultar(const TJob& job) = 0;
  // The status of the service of the job's authorizer (107: in operation).
  virtual TResposta Status(const TJob& job) = 0;
};

} // namespace jobs
