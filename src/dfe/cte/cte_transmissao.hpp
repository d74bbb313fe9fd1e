#pragma once
// The CT-e engine's state-changing operations: batch transmission of the
// loaded documents (Enviar), the event queue with its service, number-range
// voiding (Inutilizar) and the completion of events by a situation query.

#include "dfe/assinador_engine.hpp"
#include "dfe/cte/cte_env_evento.hpp"
#include "dfe/lote_servicos.hpp"
#include "dfe/ws/consulta_situacao.hpp"
#include "dfe/cte/cte_inutilizacao.hpp"
#include "dfe/recepcao_sincrona.hpp"

namespace dfe::cte {

class TCTeEngine;

class TTransmissaoCTe {
public:
  explicit TTransmissaoCTe(TCTeEngine& engine);

  TEventoCTe Eventos;

  // Transmits the engine's loaded documents as batch `lote` (Enviar):
  // signs and validates them all, submits, polls the receipt and applies
  // the protocols. True when a document was confirmed; otherwise raises
  // EDFeException with the submission's or the query's Mensagem, and
  // Envio / Retorno keep what the tax authority answered.
  // Each document element goes to the reception that takes it: CT-e
  // (model 57) in a batch, a CT-e OS (model 67) alone to the synchronous
  // CTeRecepcaoOS. Any other element, or CT-e mixed with CT-e OS, raises
  // EDFeException before anything is sent.
  // Documents of layout 4.00 go each alone to the synchronous reception of
  // its kind (CT-e, CT-e OS, GTV-e, CT-e Simplificado), one request and one
  // answer per document, in order; a document whose outcome is unknown
  // stops the sending (raised as EResultadoDesconhecido), a rejection does
  // not. True when a document was confirmed; otherwise raises with the
  // first refused document's answer. 3.00 and 4.00 documents are not sent
  // together.
  bool Enviar(const std::string& lote);

  // The outcome of the last Enviar, whichever reception served it; after a
  // 4.00 sending of several documents, the first document not confirmed,
  // or else the last one.
  TResultadoEnvio Resultado() const;
  // After a 4.00 sending: the outcome of each document answered, in the
  // order of the loaded documents (the key of each in Chaves).
  const std::vector<TResultadoEnvio>& ResultadosPorDocumento() const { return m_resultados400; }
  const std::vector<std::string>& Chaves400() const { return m_chaves400; }

  // Sends the queued events (EnviarEvento), completed from the loaded
  // document of each event's key; the protocol of a cancellation that has
  // none comes from a situation query of its key.
  bool EnviarEvento(std::int64_t idLote);
  // Cancels each loaded document (Cancelar): its situation is queried (a
  // query that does not succeed raises its Mensagem), one cancellation with
  // the protocol found is queued and sent; a failure of the sending is
  // raised as std::runtime_error with the answer's xMotivo.
  bool Cancelar(const std::string& justificativa, std::int64_t idLote);
  // Voids the range [inicial, final] of `serie` in `ano` for `cnpj`
  // (Inutilizar). Raises ECTeException for an invalid CNPJ, EDFeException
  // for a missing or short justification and when the call does not
  // succeed (102); an answer 682 keeps its processed file. With VersaoCTe
  // 4.00 it raises ECTeException before anything else: 4.00 has no voiding.
  bool Inutilizar(const std::string& cnpj, const std::string& justificativa, int ano, int serie, int inicial,
                  int final_);

  TRecepcaoDFe& Envio() { return m_envio; }
  TRecepcaoSincronaDFe& RecepcaoOS() { return m_recepcaoOS; }
  TRetRecepcaoDFe& Retorno() { return m_retorno; }
  TCTeEnvEvento& EnvEvento() { return m_envEvento; }
  TCTeInutilizacao& Inutilizacao() { return m_inutilizacao; }

private:
  TCTeEngine& m_engine;
  TAssinadorEngine m_assinador;
  // The situation query that reads back the registered outcome of a
  // duplicate; it holds no documents, so it changes nothing by itself.
  ws::TConsultaSituacao m_situacao;
  TRecepcaoDFe m_envio;
  TRetRecepcaoDFe m_retorno;
  TRecepcaoSincronaDFe m_recepcaoOS;
  bool m_envioOS = false;
  bool m_envio400 = false;
  std::vector<TResultadoEnvio> m_resultados400;
  std::vector<std::string> m_chaves400;
  TConsultarSituacao m_consultar;
  bool Enviar400(const std::string& lote);
  TCTeEnvEvento m_envEvento;
  TCTeInutilizacao m_inutilizacao;
};

} // namespace dfe::cte
