/*
 * Sends a queue of CT-e or MDF-e events, as the descriptor selects, to the event reception service
 * by overriding the steps of TDFeWebService. Limpar decides whether the descriptor's own newer
 * version applies (m_proprio). That flag then steers the choice of layout, state, service and
 * envelope header, and the signing and schema validation of the queue's XML. TratarResposta reads
 * the answer into EventoRetorno and copies each item to the queue entry with the same key, saving
 * the processed event that ProcEvento builds. A duplicate-event rejection is recovered by
 * consulting the document and taking the registered event that carries this request's Id.
 */
#include "dfe/env_evento_dfe.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace dfe {

namespace {

// "Rejeição: Duplicidade de evento": an event of the same type, key and
// sequence is registered already.
constexpr int k_duplicidade_evento = 631;

// Used only by DefinirURL: outside the newer layout, in CT-e contingency, a first event of any
// type not listed here is sent to "RecepcaoEventoAN"; the listed types keep "RecepcaoEvento".
bool evento_nacional(TTipoEvento t) {
  switch (t) {
  case TTipoEvento::teCancelamento:
  case TTipoEvento::teCCe:
  case TTipoEvento::teRegistroMultimodal:
  case TTipoEvento::tePrestDesacordo:
  case TTipoEvento::teGTV:
  case TTipoEvento::teComprovanteEntrega:
  case TTipoEvento::teCancComprovanteEntrega:
  case TTipoEvento::teInsucessoEntrega:
  case TTipoEvento::teCancInsucessoEntrega:
  case TTipoEvento::teCancPrestDesacordo:
  case TTipoEvento::teVinculoPagamento:
  case TTipoEvento::teCancVinculoPagamento:
    return false;
  default:
    return true;
  }
}

} // namespace

TEnvEventoDFe::TEnvEventoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                             TDescricaoEvento descricao, IFilaEventos& fila,
                             IAssinadorServico& assinador)
    : TDFeWebService(engine, modelo), m_descricao(std::move(descricao)), m_fila(fila),
      m_assinador(assinador) {
  // DefinirURL sets Layout again on every request; this is only its starting value.
  Layout = "RecepcaoEvento";
}

void TEnvEventoDFe::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_evento.envio;
  SufixoResposta = dfe::ws::troca::k_evento.resposta;
  cStat = 0;
  xMotivo.clear();
  tpAmb = 0;
  Recuperado = false;
  EventoRetorno = TRetornoEventos{};
  // The 0.0001 margin absorbs double rounding. For example, VersaoPropria 4.00 with a configured
  // 3.9999999 gives 4.0000999 >= 4.00, so the newer layout applies; a configured 3.00 does not
  // reach it. The flag stays false when VersaoConfigurada is not set.
  m_proprio = m_descricao.VersaoPropria > 0 && VersaoConfigurada &&
              VersaoConfigurada() + 0.0001 >= m_descricao.VersaoPropria;
  // Cleared so that DefinirServicoEAction cannot reuse the service found for a previous request.
  m_servico_tabela.clear();
  m_acao_tabela.clear();
}

void TEnvEventoDFe::PrepararServico() {
  TDFeWebService::PrepararServico();
  // Under the newer layout the envelope carries no header element.
  if (m_proprio)
    ElementoCabecalho.clear();
}

double TEnvEventoDFe::VersaoServico() const {
  return m_proprio ? m_descricao.VersaoPropria : TDFeWebService::VersaoServico();
}

std::string TEnvEventoDFe::ChavesDoPedido() const {
  std::string chaves;
  for (std::size_t i = 0; i < m_fila.Quantidade(); ++i)
    chaves += (i ? ", " : "") + m_fila.Chave(i);
  return chaves;
}

std::string TEnvEventoDFe::ModeloServico() const {
  // Outside CT-e contingency, or with an empty queue, the engine's own model is used. Otherwise
  // the model of the first key decides: "67" gives CTeOS, "64" GTVe, and any other code CTe.
  if (!m_descricao.ContingenciaCTe || m_fila.Quantidade() == 0)
    return m_engine.NomeModeloDFe();
  const std::string mod = ExtrairModeloChaveAcesso(m_fila.Chave(0));
  if (mod == "67")
    return "CTeOS";
  if (mod == "64")
    return "GTVe";
  return "CTe";
}

std::string TEnvEventoDFe::UFServico() const {
  if (m_descricao.ContingenciaCTe) {
    // An SVC-RS or SVC-SP contingency is used as it is; any other value falls through to the EPEC
    // check and then to the key's state.
    const std::string c = m_engine.UFContingencia();
    if (c == "SVC-RS" || c == "SVC-SP")
      return c;
    // The newer layout's EPEC goes to the contingency server of its state
    // (the one cOrgao names), which is the only one that takes it.
    if (m_proprio && m_fila.Quantidade() && m_fila.Tipo(0) == TTipoEvento::teEPEC) {
      // The code maps cOrgao 35 to SVC-SP and 43 to SVC-RS; any other value falls through to the
      // key's state.
      const int orgao = COrgaoEvento(0, m_fila.Chave(0), TTipoEvento::teEPEC);
      if (orgao == 35)
        return "SVC-SP";
      if (orgao == 43)
        return "SVC-RS";
    }
  }
  const std::string uf =
      m_fila.Quantidade() ? SiglaUF(ExtrairUFChaveAcesso(m_fila.Chave(0))) : std::string();
  // An empty queue, or a key whose state code has no abbreviation, falls back to the engine's UF.
  return uf.empty() ? m_engine.UF() : uf;
}

void TEnvEventoDFe::DefinirURL() {
  // The newer layout has one event service per authoriser, the SVC ones included.
  Layout = !m_proprio && m_descricao.ContingenciaCTe && m_fila.Quantidade() &&
                   evento_nacional(m_fila.Tipo(0))
               ? "RecepcaoEventoAN"
               : "RecepcaoEvento";
  // The section comes from the key: the header names the key's state.
  if (m_fila.Quantidade()) {
    const int uf = ExtrairUFChaveAcesso(m_fila.Chave(0));
    // A state code with no known abbreviation leaves m_uf_cabecalho unchanged.
    if (!SiglaUF(uf).empty())
      m_uf_cabecalho = std::to_string(uf);
  }
  // Must run after Layout and m_uf_cabecalho are set above, because the base lookup uses both.
  TDFeWebService::DefinirURL();
  if (!m_proprio)
    return;
  // A table that has the service only under an older version would send
  // the event to a service of another layout.
  if (m_versao + 0.0001 < m_descricao.VersaoPropria)
    GerarErro(std::string(m_descricao.MensagemSemVersao) + Layout + "_" +
              ws::FormatarVersao(m_descricao.VersaoPropria));
  // The service and SOAP action found here for the newer layout are kept for
  // DefinirServicoEAction.
  const auto r = m_engine.BuscarServico(ModeloServico(), UFServico(), AmbienteServico(), Layout,
                                        VersaoServico());
  m_servico_tabela = r.Servico;
  m_acao_tabela = r.SoapAction;
}

void TEnvEventoDFe::DefinirServicoEAction() {
  // The table values are used only when both are present; otherwise both are built from the WSDL
  // namespace and the descriptor's suffixes.
  if (m_proprio && !m_servico_tabela.empty() && !m_acao_tabela.empty()) {
    Servico = m_servico_tabela;
    SoapAction = m_acao_tabela;
    return;
  }
  Servico = NamespaceWsdl() +
            std::string(m_proprio ? m_descricao.SufixoServicoPropria : m_descricao.SufixoServico);
  SoapAction = Servico + std::string(m_descricao.SufixoAcao);
}

void TEnvEventoDFe::DefinirDadosMsg() {
  std::string detalhe;
  std::string xml = m_fila.GerarXml(VersaoDados, detalhe);
  const std::string fecho = "</" + std::string(m_descricao.ElementoEvento) + ">";
  // Anything after the first closing tag of the event element is dropped before signing. Without
  // that tag the XML is signed as it was generated.
  if (const auto fim = xml.find(fecho); fim != std::string::npos)
    xml.resize(fim + fecho.size());
  try {
    DadosMsg = m_assinador.Assinar(xml, std::string(m_descricao.ElementoEvento), "infEvento");
  } catch (const std::exception& e) {
    GerarErro(std::string(m_descricao.FalhaAssinar), e.what());
  }

  // The event against its schema, then its detail against the detail's own schema.
  TResultadoSchema r = m_assinador.Validar(DadosMsg, std::string(m_descricao.ElementoEvento) +
                                                            "_v" + VersaoDados + ".xsd");
  // The detail is checked only when the event itself passed and the queue named a detail element.
  if (r.ok && !detalhe.empty()) {
    const auto partes = ElementosXml(DadosMsg, detalhe);
    std::string conteudo;
    if (!partes.empty()) {
      const std::string_view p = partes.front();
      // Takes what lies between the end of the detail's opening tag and its last "</", trimmed.
      // For example, `<det v="1"><x>a</x></det>` gives `<x>a</x>`.
      const auto ini = p.find('>') + 1;
      const auto fim = p.rfind("</");
      conteudo = util::trim(p.substr(ini, fim - ini));
    }
    // The detail content is wrapped as a standalone document in the engine's namespace, so that it
    // can be checked against its own schema.
    const std::string texto = std::string(ws::k_declaracao_utf8) + "<" + detalhe + " xmlns=\"" +
                              m_engine.NamespaceDFe() + "\">" + conteudo + "</" + detalhe + ">";
    r = m_assinador.Validar(texto, m_fila.SchemaDetalhe(detalhe, VersaoDados));
  }
  // Only the errors of the last check that ran are reported.
  if (!r.ok)
    m_engine.ErroDoModelo(std::string(m_descricao.FalhaValidar) + r.erros);

  // Every queued entry receives the same generated Id. RecuperarDuplicidade later matches the
  // registered event against this Id.
  const std::string id = m_fila.IdGerado();
  for (std::size_t i = 0; i < m_fila.Quantidade(); ++i)
    m_fila.DefinirId(i, id);
}

void TEnvEventoDFe::MontarEnvelopeSoap() {
  ws::TDFeWebService::MontarEnvelopeSoap();
  if (!m_descricao.ContingenciaCTe)
    return;
  // The CT-e event envelope declares UTF-8, and Mato Grosso expects the prefix "soap".
  std::string env = Envelope;
  // Envelope and message are split around DadosMsg so that the prefix change touches only the
  // envelope, never the signed message.
  if (m_engine.UFCodigo() == 51) {
    const auto ini = env.find(DadosMsg);
    std::string cabeca = env.substr(0, ini), cauda = env.substr(ini + DadosMsg.size());
    for (std::string* parte : {&cabeca, &cauda}) {
      *parte = util::replace_all(*parte, "soap12:", "soap:");
      *parte = util::replace_all(*parte, "xmlns:soap12=", "xmlns:soap=");
    }
    env = cabeca + DadosMsg + cauda;
  }
  // Every CT-e event envelope gets the UTF-8 declaration, whichever state it goes to.
  Envelope = std::string(ws::k_declaracao_utf8) + env;
}

bool TEnvEventoDFe::TratarResposta() {
  // The batch id is handed to the queue before the answer is read.
  m_fila.DefinirIdLote(idLote);
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {m_descricao.ElementoResultado});
  ExigirResposta();
  // An answer without its answer element or its status is as unreadable as
  // a garbled one: nothing of it counts.
  bool lido = false;
  try {
    const xml::TLeitor l(RespostaServico);
    const std::string modelo(m_descricao.Modelo);
    EventoRetorno = LerRetornoEventos(l, RespostaServico, modelo, "ch" + modelo,
                                      modelo == "CTe" ? TipoEventoCTe : TipoEventoMDFe);
    // Any exception from the reader is swallowed, which leaves `lido` false.
    lido = EventoRetorno.Presente && EventoRetorno.cStat != 0;
  } catch (const std::exception&) {
  }
  // Reset so that values from a partly read answer are not kept.
  if (!lido)
    EventoRetorno = TRetornoEventos{};
  ExigirLeitura(lido);
  cStat = EventoRetorno.cStat;
  xMotivo = EventoRetorno.xMotivo;
  tpAmb = ws::LerInteiro(ws::ValorXml(RespostaServico, "tpAmb"));
  Mensagem = xMotivo;
  const auto& ok = m_descricao.Sucesso;
  // Success means that cStat is one of the descriptor's success codes.
  const bool sucesso = std::find(ok.begin(), ok.end(), cStat) != ok.end();
  if (!sucesso)
    return cStat == k_duplicidade_evento && RecuperarDuplicidade();
  GuardarEventos([this](std::size_t a, std::size_t c) { return ProcEvento(a, c); });
  return true;
}

bool TEnvEventoDFe::RecuperarDuplicidade() {
  // Recovery needs the consultation callback and exactly one queued event, because the single
  // shared Id has to name one event.
  if (!ConsultarSituacao || m_fila.Quantidade() != 1)
    return false;
  const std::string modelo(m_descricao.Modelo);
  const std::string elemento_proc(m_descricao.ElementoProc);
  const std::string id = m_fila.IdGerado();
  std::string resposta;
  try {
    resposta = ConsultarSituacao(m_fila.Chave(0));
  } catch (const std::exception& e) {
    // A failed consultation is only logged; returning false lets the rejection stand.
    m_engine.EmitirLog(e.what());
    return false;
  }
  // The registered event is the one with this request's Id (type, key, sequence).
  for (auto proc : ws::ProcurarTodos(resposta, elemento_proc)) {
    // CT-e 4.00 wraps each whole processed event in an element of the same name.
    if (const auto interno = ws::ProcurarElemento(proc.conteudo, elemento_proc))
      proc = *interno;
    const auto evento = ws::ProcurarElemento(proc.conteudo, "infEvento");
    const auto ret = ws::ProcurarElemento(proc.conteudo, "retEvento" + modelo);
    // A processed event counts only with both its request and its answer, and only when its Id
    // equals this request's Id.
    if (!evento || !ret || ws::AtributoXml(*evento, "Id") != id)
      continue;
    TRetornoEventos registrado;
    try {
      const std::string texto(ret->completo);
      const xml::TLeitor l(texto);
      registrado = LerRetornoEventos(l, texto, modelo, "ch" + modelo,
                                     modelo == "CTe" ? TipoEventoCTe : TipoEventoMDFe);
    } catch (const std::exception&) {
      continue;
    }
    const auto& ok = m_descricao.Sucesso;
    // The registered answer must hold exactly one item, with a success code, for this same key.
    if (registrado.Itens.size() != 1 ||
        std::find(ok.begin(), ok.end(), registrado.cStat) == ok.end() ||
        registrado.Itens.front().chDFe != m_fila.Chave(0))
      continue;
    // The processed event's own version wins; without one, the request's data version is used.
    std::string versao = ws::AtributoXml(proc, "versao");
    if (versao.empty())
      versao = VersaoDados;
    const std::string texto = "<" + elemento_proc + " versao=\"" + versao + "\" xmlns=\"" +
                              m_engine.NamespaceDFe() + "\">" + std::string(proc.conteudo) + "</" +
                              elemento_proc + ">";
    EventoRetorno = std::move(registrado);
    cStat = EventoRetorno.cStat;
    xMotivo = EventoRetorno.xMotivo;
    Mensagem = xMotivo;
    // The callback ignores both positions, so every matching item receives the same recovered
    // text.
    GuardarEventos([&texto](std::size_t, std::size_t) { return texto; });
    Recuperado = true;
    return true;
  }
  return false;
}

void TEnvEventoDFe::GuardarEventos(
    const std::function<std::string(std::size_t, std::size_t)>& proc_de) {
  // Items are matched to queue entries by key. A queue entry with no matching answer item keeps
  // its previous return; an item for a key not in the queue is skipped.
  for (std::size_t a = 0; a < m_fila.Quantidade(); ++a) {
    for (std::size_t c = 0; c < EventoRetorno.Itens.size(); ++c) {
      TRetInfEvento& item = EventoRetorno.Itens[c];
      if (item.chDFe != m_fila.Chave(a))
        continue;
      TRetInfEvento& ret = m_fila.Retorno(a);
      ret = item;
      const std::string proc = proc_de(a, c);
      if (m_engine.SalvarArquivos()) {
        // The event type of the first queued entry names the folder for every entry, while the
        // CNPJ comes from each entry.
        const std::string nome =
            m_engine.CaminhoEvento(std::string(CodigoTipoEvento(m_fila.Tipo(0))),
                                   util::alfanumericos_maiusculos(m_fila.CNPJ(a))) +
            util::caracteres_chave(m_fila.IdGerado()) + "-" +
            std::string(m_descricao.ElementoProc) + ".xml";
        // The file name is recorded on both the answer item and the queue entry, and only when the
        // engine saves files.
        m_engine.SalvarArquivoXml(nome, proc, {}, true);
        item.NomeArquivo = nome;
        ret.NomeArquivo = nome;
      }
      item.XML = proc;
      ret.XML = proc;
    }
  }
}

std::string TEnvEventoDFe::ProcEvento(std::size_t a, std::size_t c) const {
  const std::string v = VersaoDados;
  // The request and its signature are taken at the queue position `a`, the answer at the item
  // position `c`. A position beyond the list yields empty text.
  const auto pedido = ElementosXml(DadosMsg, "infEvento");
  const auto assinaturas = ElementosXml(DadosMsg, "Signature");
  const auto respostas = ElementosXml(RespostaServico, "infEvento");
  auto parte = [](const std::vector<std::string_view>& lista, std::size_t i) {
    return i < lista.size() ? std::string(lista[i]) : std::string();
  };
  std::string assinatura;
  if (a < assinaturas.size()) {
    const std::string_view s = assinaturas[a];
    // Only these three children are copied, in this order, into a Signature element that declares
    // the XMLDSig namespace.
    for (const char* nome : {"SignedInfo", "SignatureValue", "KeyInfo"})
      assinatura += parte(ElementosXml(s, nome), 0);
  }
  const std::string ev(m_descricao.ElementoEvento);
  const std::string ret = "retEvento" + std::string(m_descricao.Modelo);
  return "<" + std::string(m_descricao.ElementoProc) + " versao=\"" + v + "\" xmlns=\"" +
         m_engine.NamespaceDFe() + "\"><" + ev + " versao=\"" + v + "\">" + parte(pedido, a) +
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + assinatura +
         "</Signature></" + ev + "><" + ret + " versao=\"" + v + "\">" + parte(respostas, c) +
         "</" + ret + "></" + std::string(m_descricao.ElementoProc) + ">";
}

std::string TEnvEventoDFe::MensagemDeLog() {
  // Lines end in CRLF. The application version and the reception time come from the first item
  // only; with no items, the version is empty and the reception line is left out.
  std::string s = fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\n",
      EventoRetorno.versao, tpAmb,
      EventoRetorno.Itens.empty() ? std::string() : EventoRetorno.Itens[0].verAplic, cStat,
      xMotivo);
  if (!EventoRetorno.Itens.empty())
    s += "Recebimento: " + ws::FormatarDataHoraLog(EventoRetorno.Itens[0].dhRegEvento) + " \r\n";
  return s;
}

} // namespace dfe
