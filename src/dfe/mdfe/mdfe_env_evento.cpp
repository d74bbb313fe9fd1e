#include "dfe/mdfe/mdfe_env_evento.hpp"

#include "dfe/mdfe/messages.hpp"
#include "dfe/ws/descricoes.hpp"
#include "util/text.hpp"

namespace dfe::mdfe {

namespace {

std::string nome_detalhe(TTipoEvento t) {
  switch (t) {
  case TTipoEvento::teCancelamento:
    return "evCancMDFe";
  case TTipoEvento::teEncerramento:
    return "evEncMDFe";
  case TTipoEvento::teInclusaoCondutor:
    return "evIncCondutorMDFe";
  case TTipoEvento::teInclusaoDFe:
    return "evIncDFeMDFe";
  case TTipoEvento::tePagamentoOperacao:
    return "evPagtoOperMDFe";
  case TTipoEvento::teConfirmaServMDFe:
    return "evConfirmaServMDFe";
  case TTipoEvento::teAlteracaoPagtoServMDFe:
    return "evAlteracaoPagtoServMDFe";
  default:
    return {};
  }
}

} // namespace

const TDescricaoEvento& DescricaoEventoMDFe() {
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
  m_id = gerado.Evento.empty() ? std::string() : gerado.Evento.front().InfEvento.Id;
  detalhe = gerado.Evento.empty() ? std::string()
                                  : nome_detalhe(gerado.Evento.front().InfEvento.tpEvento);
  return gerado.Xml();
}

TMDFeEnvEvento::TMDFeEnvEvento(ws::IEngineWebService& engine, TEventoMDFe& eventos,
                               IAssinadorServico& assinador)
    : TFilaEventosMDFe(eventos), TEnvEventoDFe(engine, ws::k_modelo_mdfe, DescricaoEventoMDFe(),
                                               static_cast<TFilaEventosMDFe&>(*this), assinador) {}

bool EnviarEvento(TMDFeEnvEvento& servico, TEventoMDFe& eventos, ws::IEngineWebService& engine,
                  const std::vector<TDocumentoEvento>& documentos,
                  const std::function<std::string(const std::string&)>& consultar_protocolo,
                  std::int64_t idLote) {
  if (eventos.Evento.empty())
    engine.GerarErro(msg::k_nenhum_evento);
  if (eventos.Evento.size() > 1)
    engine.GerarErro(msg::k_max_eventos + std::to_string(eventos.Evento.size()));
  servico.idLote = idLote;
  const TTipoAmbiente ambiente = engine.Ambiente() == ws::AmbienteTabela::producao
                                     ? TTipoAmbiente::taProducao
                                     : TTipoAmbiente::taHomologacao;
  for (auto& item : eventos.Evento) {
    TInfEvento& e = item.InfEvento;
    if (e.nSeqEvento == 0)
      e.nSeqEvento = 1;
    e.tpAmb = ambiente;
    if (documentos.empty())
      continue;
    const std::string k = util::digits_of(e.chMDFe);
    const TDocumentoEvento* doc = &documentos.front();
    if (!k.empty()) {
      doc = nullptr;
      for (const auto& d : documentos)
        if (d.Chave == k)
          doc = &d;
      if (!doc)
        engine.GerarErro(msg::k_nao_existe_mdfe + k + msg::k_carregado);
    }
    if (util::trim_view(e.CNPJ).empty())
      e.CNPJ = doc->CNPJ;
    if (util::trim_view(e.chMDFe).empty())
      e.chMDFe = doc->Chave;
    if (e.tpEvento == TTipoEvento::teCancelamento && util::trim_view(e.detEvento.nProt).empty()) {
      e.detEvento.nProt =
          util::trim_view(doc->nProt).empty() ? consultar_protocolo(e.chMDFe) : doc->nProt;
    }
  }
  if (!servico.Processar())
    engine.GerarErro(servico.Mensagem);
  return true;
}

} // namespace dfe::mdfe
