#pragma once
// The CT-e event service and the engine operations built on it:
// EnviarEvento (completes and sends the queued event) and Cancelar.

#include "dfe/cte/evento_cte.hpp"
#include "dfe/env_evento_dfe.hpp"

#include <functional>

namespace dfe::cte {

const TDescricaoEvento& DescricaoEventoCTe();

// The engine's TEventoCTe as the event service's queue.
class TFilaEventosCTe : public IFilaEventos {
public:
  explicit TFilaEventosCTe(TEventoCTe& eventos) : m_eventos(eventos) {}
  std::size_t Quantidade() const override { return m_eventos.Evento.size(); }
  std::string Chave(std::size_t i) const override { return m_eventos.Evento[i].InfEvento.chCTe; }
  std::string CNPJ(std::size_t i) const override { return m_eventos.Evento[i].InfEvento.CNPJ; }
  TTipoEvento Tipo(std::size_t i) const override { return m_eventos.Evento[i].InfEvento.tpEvento; }
  void DefinirId(std::size_t i, const std::string& id) override {
    m_eventos.Evento[i].InfEvento.Id = id;
  }
  TRetInfEvento& Retorno(std::size_t i) override { return m_eventos.Evento[i].RetInfEvento; }
  void DefinirIdLote(std::int64_t idLote) override { m_eventos.idLote = idLote; }
  std::string GerarXml(const std::string& versao, std::string& detalhe) override;
  std::string IdGerado() const override { return m_id; }
  std::string SchemaDetalhe(const std::string& detalhe, const std::string& versao) const override;

private:
  TEventoCTe& m_eventos;
  std::string m_id;
};

class TCTeEnvEvento : private TFilaEventosCTe, public TEnvEventoDFe {
public:
  TCTeEnvEvento(ws::IEngineWebService& engine, TEventoCTe& eventos, IAssinadorServico& assinador);
};

// EnviarEvento of the CT-e engine: at most 20 queued events; each gets
// sequence 1 when 0 and the configured environment; with `documentos`,
// its key, CNPJ and (cancellation) protocol are completed from the
// document of its key, the protocol from `consultar_protocolo` when the
// document has none. Then the service runs; a call that does not succeed
// raises EDFeException with its Mensagem. Errors go through `engine`.
bool EnviarEvento(TCTeEnvEvento& servico, TEventoCTe& eventos, ws::IEngineWebService& engine,
                  const std::vector<TDocumentoEvento>& documentos,
                  const std::function<std::string(const std::string& chave)>& consultar_protocolo,
                  std::int64_t idLote);

} // namespace dfe::cte
