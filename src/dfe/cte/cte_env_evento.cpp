/*
 * Connects the CT-e event model to the shared event-sending service. DescricaoEventoCTe supplies
 * the service names, result elements, accepted codes, messages and the 4.00 resource.
 * TFilaEventosCTe lets the service read the engine's event queue, write back ids and results,
 * regenerate the XML at a given version, and find each detail schema in the EventosCTe table.
 * EnviarEvento calls the generic send with a limit of 20 events and with chCTe as the key field.
 */
#include "dfe/cte/cte_env_evento.hpp"

#include "dfe/cte/messages.hpp"
#include "dfe/ws/descricoes.hpp"
#include "util/text.hpp"

namespace dfe::cte {

namespace {

// The result is empty when the event type has no row in EventosCTe.
std::string nome_detalhe(TTipoEvento t) {
  const TLinhaEvento* linha = BuscarLinhaEvento(EventosCTe(), t);
  return linha ? std::string(linha->Elemento) : std::string();
}

} // namespace

const TDescricaoEvento& DescricaoEventoCTe() {
  // The descriptor is built once, on the first call, and shared by every caller. Its fields are
  // positional, so their order must follow TDescricaoEvento.
  static const TDescricaoEvento d{"TCTeEnvEvento",
                                  "CTe",
                                  "eventoCTe",
                                  "procEventoCTe",
                                  "CteRecepcaoEvento",
                                  "/cteRecepcaoEvento",
                                  "cteRecepcaoEventoResult",
                                  {134, 135, 136},
                                  true,
                                  msg::k_evento_inoperante,
                                  msg::k_falha_assinar_evento,
                                  msg::k_falha_validar_evento,
                                  4.0,
                                  "CTeRecepcaoEventoV4",
                                  msg::k_sem_endereco_400};
  return d;
}

std::string TFilaEventosCTe::GerarXml(const std::string& versao, std::string& detalhe) {
  // The XML is built in a separate TEventoCTe, which leaves the queue's items untouched. Only the
  // new items get versaoEvento set to the requested version.
  TEventoCTe gerado;
  gerado.Versao = versao;
  gerado.TimeZoneConf = m_eventos.TimeZoneConf;
  gerado.Gerador.Opcoes = m_eventos.Gerador.Opcoes;
  for (const auto& item : m_eventos.Evento) {
    TInfEventoCollectionItem& novo = gerado.Add();
    novo.InfEvento = item.InfEvento;
    novo.InfEvento.versaoEvento = versao;
  }
  gerado.GerarXML();
  // Only the first event's Id and detail element are reported. With an empty queue, both are
  // empty.
  m_id = gerado.Evento.empty() ? std::string() : gerado.Evento.front().InfEvento.Id;
  detalhe = gerado.Evento.empty() ? std::string()
                                  : nome_detalhe(gerado.Evento.front().InfEvento.tpEvento);
  return gerado.Xml();
}

std::string TFilaEventosCTe::SchemaDetalhe(const std::string& detalhe,
                                           const std::string& versao) const {
  // For example, a row whose Elemento matches and whose Schema is S gives "S_v4.00.xsd" for
  // version "4.00". When no row matches, the base class answers.
  for (const auto& linha : EventosCTe())
    if (linha.Elemento == detalhe)
      return std::string(linha.Schema) + "_v" + versao + ".xsd";
  return IFilaEventos::SchemaDetalhe(detalhe, versao);
}

TCTeEnvEvento::TCTeEnvEvento(ws::IEngineWebService& engine, TEventoCTe& eventos,
                             IAssinadorServico& assinador)
    : TFilaEventosCTe(eventos), TEnvEventoDFe(engine, ws::k_modelo_cte, DescricaoEventoCTe(),
                                              static_cast<TFilaEventosCTe&>(*this), assinador) {}

bool EnviarEvento(TCTeEnvEvento& servico, TEventoCTe& eventos, ws::IEngineWebService& engine,
                  const std::vector<TDocumentoEvento>& documentos,
                  const std::function<std::string(const std::string&)>& consultar_protocolo,
                  std::int64_t idLote) {
  // This sets the limit of 20 events and the messages for an empty queue, too many events, a
  // missing document and an already loaded one.
  static constexpr TLimitesEvento k_limites{20, msg::k_nenhum_evento, msg::k_max_eventos,
                                            msg::k_nao_existe_cte, msg::k_carregado};
  return EnviarEventoDFe(servico, eventos, engine, documentos, consultar_protocolo, idLote, k_limites,
                         &TInfEvento::chCTe);
}

} // namespace dfe::cte
