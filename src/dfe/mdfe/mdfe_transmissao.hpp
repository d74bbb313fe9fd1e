#pragma once
// The MDF-e engine's event queue with its service, and the query of the
// manifests not closed yet.

#include "dfe/assinador_engine.hpp"
#include "dfe/mdfe/mdfe_env_evento.hpp"
#include "dfe/mdfe/mdfe_nao_encerrados.hpp"

namespace dfe::mdfe {

class TMDFeEngine;

class TTransmissaoMDFe {
public:
  explicit TTransmissaoMDFe(TMDFeEngine& engine);

  TEventoMDFe Eventos;

  // Sends the queued event (EnviarEvento).
  bool EnviarEvento(std::int64_t idLote);
  // The manifests of `cnpj_cpf` not closed yet (ConsultarNaoEncerrados);
  // raises EDFeException with the service's Mensagem when the call does
  // not succeed.
  bool ConsultarNaoEncerrados(const std::string& cnpj_cpf);

  TMDFeEnvEvento& EnvEvento() { return m_envEvento; }
  TMDFeConsultaMDFeNaoEnc& ConsultaNaoEnc() { return m_naoEnc; }

private:
  TMDFeEngine& m_engine;
  TAssinadorEngine m_assinador;
  TMDFeEnvEvento m_envEvento;
  TMDFeConsultaMDFeNaoEnc m_naoEnc;
};

} // namespace dfe::mdfe
