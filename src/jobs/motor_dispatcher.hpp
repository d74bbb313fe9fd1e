#pragma once
// The engines as the job queue uses them: the dispatcher's own steps (sign,
// validate, send; the generic event commands; the situation query of a
// document), run with the settings the job was queued with.

#include "config/configuracoes.hpp"
#include "jobs/motor_jobs.hpp"

#include <functional>
#include <stdexcept>
#include <string>

namespace jobs {

// The settings of a job, from what its request stored (`TJob::configuracao`).
using TFabricaConfiguracoes = std::function<config::IConfiguracoesPtr(const std::string&)>;

// A document the job API does not take (another kind or layout, or not a
// document at all); the message says which and why.
struct EDocumentoRecusado : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TDocumentoPreparado {
  std::string chave;
  std::string modelo;   // "CTe" or "MDFe"
  std::string assinado; // the signed document
  std::string faixa;    // the lane's base: CNPJ|cUF|tpAmb|model digits
};

// Reads, signs and validates the CT-e 4.00, CT-e OS 4.00 or MDF-e 3.00
// (synchronous reception) of `corpo` with `configuracoes`, as the
// transmission does. Throws EDocumentoRecusado for any other document or
// layout, dispatcher::EFalhaValidacao when it fails its schema, and the
// signing's failures (certificate, CNPJ) as they are.
TDocumentoPreparado PrepararDocumento(const config::IConfiguracoesPtr& configuracoes,
                                      const std::string& corpo);

// The lane's base of the document of access key `chave` sent with
// environment `ambiente` (0 production, 1 homologation): the CNPJ of the key
// (the signing requires it to be the certificate's), its state and model.
std::string FaixaDaChave(const std::string& chave, int ambiente);

class TMotorDispatcher : public IMotorJobs {
public:
  explicit TMotorDispatcher(TFabricaConfiguracoes fabrica) : m_fabrica(std::move(fabrica)) {}
  TResposta Enviar(const TJob& job) override;
  TResposta Consultar(const TJob& job) override;
  TResposta Status(const TJob& job) override;

private:
  TResposta EnviarDocumento(const TJob& job);
  TResposta EnviarEvento(const TJob& job);
  TFabricaConfiguracoes m_fabrica;
};

} // namespace jobs
