#pragma once
// The MDF-e engine's state-changing operations: batch transmission of the
// loaded manifests (Enviar), the event queue with its service, and the
// query of the manifests not closed yet.

#include "dfe/assinador_engine.hpp"
#include "dfe/mdfe/mdfe_env_evento.hpp"
#include "dfe/recepcao_sincrona.hpp"
#include "dfe/ws/consulta_situacao.hpp"
#include "dfe/mdfe/mdfe_nao_encerrados.hpp"

namespace dfe::mdfe {

class TMDFeEngine;

class TTransmissaoMDFe {
public:
  explicit TTransmissaoMDFe(TMDFeEngine& engine);

  TEventoMDFe Eventos;

  // Transmits the engine's loaded manifest (Enviar) through the reception
  // of Geral.ModoEnvio: synchronously (MDFeRecepcaoSinc), or as batch
  // `lote` as the CT-e engine does. A batch refused with 996 (batch
  // reception switched off) raises EDFeException saying to use "Sincrono".
  bool Enviar(const std::string& lote);
  // The outcome of the last Enviar.
  TResultadoEnvio Resultado() const;

  // Sends the queued event (EnviarEvento).
  bool EnviarEvento(std::int64_t idLote);
  // The manifests of `cnpj_cpf` not closed yet (ConsultarNaoEncerrados);
  // raises EDFeException with the service's Mensagem when the call does
  // not succeed.
  bool ConsultarNaoEncerrados(const std::string& cnpj_cpf);

  TRecepcaoDFe& Envio() { return m_envio; }
  TRecepcaoSincronaDFe& RecepcaoSinc() { return m_recepcaoSinc; }
  TRetRecepcaoDFe& Retorno() { return m_retorno; }
  TMDFeEnvEvento& EnvEvento() { return m_envEvento; }
  TMDFeConsultaMDFeNaoEnc& ConsultaNaoEnc() { return m_naoEnc; }

private:
  TMDFeEngine& m_engine;
  TAssinadorEngine m_assinador;
  // The situation query that reads back the registered outcome of a
  // duplicate; it holds no documents, so it changes nothing by itself.
  ws::TConsultaSituacao m_situacao;
  TRecepcaoDFe m_envio;
  TRetRecepcaoDFe m_retorno;
  TRecepcaoSincronaDFe m_recepcaoSinc;
  bool m_envioSinc = false; // the last Enviar went to m_recepcaoSinc
  TMDFeEnvEvento m_envEvento;
  TMDFeConsultaMDFeNaoEnc m_naoEnc;
};

} // namespace dfe::mdfe
