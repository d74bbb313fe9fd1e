/*
 * Wires MDF-e events into the shared event sender. DescricaoEventoMDFe names the service, elements
 * and messages; TFilaEventosMDFe exposes a TEventoMDFe as the queue the sender walks;
 * TMDFeEnvEvento joins the two; and EnviarEvento applies the MDF-e limit of one event and matches
 * documents by chMDFe.
 */
#include "dfe/mdfe/mdfe_env_evento.hpp"

#include "dfe/mdfe/messages.hpp"
#include "dfe/ws/descricoes.hpp"
#include "util/text.hpp"

namespace dfe::mdfe {

const TDescricaoEvento& DescricaoEventoMDFe() {
  // A function-local static, built once on first call and shared by every later caller.
  static const TDescricaoEvento d{"TMDFeEnvEvento",
                                  "MDFe",
                                  "eventoMDFe",
                                  "procEventoMDFe",
                                  "MDFeRecepcaoEvento",
                                  "/mdfeRecepcaoEvento",
                                  "mdfeRecepcaoEventoResult",
                                  {135, 136},
                                  false,
                                  msg::k_evento_inoperante,
                                  msg::k_falha_assinar_evento,
                                  msg::k_falha_validar_evento};
  return d;
}

std::string TFilaEventosMDFe::GerarXml(const std::string& versao, std::string& detalhe) {
  // Builds a separate container, so the caller's events keep their own versaoEvento while the copy
  // is written with `versao`.
  TEventoMDFe gerado;
  gerado.Versao = versao;
  gerado.TimeZoneConf = m_eventos.TimeZoneConf;
  gerado.Gerador.Opcoes = m_eventos.Gerador.Opcoes;
  for (const auto& item : m_eventos.Evento) {
    TInfEventoCollectionItem& novo = gerado.Add();
    novo.InfEvento = item.InfEvento;
    novo.InfEvento.versaoEvento = versao;
  }
  gerado.GerarXML();
  // Recorded for IdGerado. An empty queue leaves it empty.
  m_id = gerado.Evento.empty() ? std::string() : gerado.Evento.front().InfEvento.Id;
  // The detail element name comes from the event table by type. An unknown type or an empty queue
  // yields an empty name.
  const TLinhaEvento* linha =
      gerado.Evento.empty()
          ? nullptr
          : BuscarLinhaEvento(EventosMDFe(), gerado.Evento.front().InfEvento.tpEvento);
  detalhe = linha ? std::string(linha->Elemento) : std::string();
  return gerado.Xml();
}

std::string TFilaEventosMDFe::SchemaDetalhe(const std::string& detalhe,
                                            const std::string& versao) const {
  for (const auto& linha : EventosMDFe())
    if (linha.Elemento == detalhe)
      return std::string(linha.Schema) + "_v" + versao + ".xsd";
  return IFilaEventos::SchemaDetalhe(detalhe, versao);
}

TMDFeEnvEvento::TMDFeEnvEvento(ws::IEngineWebService& engine, TEventoMDFe& eventos,
                               IAssinadorServico& assinador)
    : TFilaEventosMDFe(eventos), TEnvEventoDFe(engine, ws::k_modelo_mdfe, DescricaoEventoMDFe(),
                                               static_cast<TFilaEventosMDFe&>(*this), assinador) {}

bool EnviarEvento(TMDFeEnvEvento& servico, TEventoMDFe& eventos, ws::IEngineWebService& engine,
                  const std::vector<TDocumentoEvento>& documentos,
                  const std::function<std::string(const std::string&)>& consultar_protocolo,
                  std::int64_t idLote) {
  // The first value, 1, caps the queue at one event per call.
  static constexpr TLimitesEvento k_limites{1, msg::k_nenhum_evento, msg::k_max_eventos,
                                            msg::k_nao_existe_mdfe, msg::k_carregado};
  return EnviarEventoDFe(servico, eventos, engine, documentos, consultar_protocolo, idLote, k_limites,
                         &TInfEvento::chMDFe);
}

} // namespace dfe::mdfe
