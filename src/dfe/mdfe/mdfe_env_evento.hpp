#pragma once
// The MDF-e event service and EnviarEvento of the MDF-e engine.

#include "dfe/env_evento_dfe.hpp"
#include "dfe/mdfe/evento_mdfe.hpp"

#include <functional>

namespace dfe::mdfe {

const TDescricaoEvento& DescricaoEventoMDFe();

class TFilaEventosMDFe : public IFilaEventos {
public:
  explicit TFilaEventosMDFe(TEventoMDFe& eventos) : m_eventos(eventos) {}
  std::size_t Quantidade() const override { return m_eventos.Evento.size(); }
  std::string Chave(std::size_t i) const override { return m_eventos.Evento[i].InfEvento.chMDFe; }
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
  TEventoMDFe& m_eventos;
  std::string m_id;
};

class TMDFeEnvEvento : private TFilaEventosMDFe, public TEnvEventoDFe {
public:
  TMDFeEnvEvento(ws::IEngineWebService& engine, TEventoMDFe& eventos, IAssinadorServico& assinador);
};

// EnviarEvento of the MDF-e engine: one queued event at most; otherwise as
// the CT-e operation (sequence, environment, completion from the document
// of its key), then the service; a call that does not succeed raises
// EDFeException with its Mensagem.
bool EnviarEvento(TMDFeEnvEvento& servico, TEventoMDFe& eventos, ws::IEngineWebService& engine,
                  const std::vector<TDocumentoEvento>& documentos,
                  const std::function<std::string(const std::string& chave)>& consultar_protocolo,
                  std::int64_t idLote);

} // namespace dfe::mdfe
