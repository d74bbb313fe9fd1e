/*
 * Queries the situation of one document by its access key and applies the answer. The answer gives
 * the authority's status, the document's protocol, a legacy cancellation record and the processed
 * events; from these the code decides which protocol is in force, then updates the matching loaded
 * document (or one loaded from storage) and saves files. The descriptor m_descricao supplies
 * element, service and file names; when m_novo exists and the call's version reaches its version,
 * it replaces m_atual for the rest of the call, and Limpar points m_atual back at the base
 * descriptor. DefinirURL takes the UF and environment from the key and the loaded documents, and
 * TratarResposta runs LerResposta before the updates. Documents are reached only through the
 * optional IDocumentosSituacao, which may be null; without it, the answer is only read and events
 * saved.
 */
#include "dfe/ws/consulta_situacao.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace dfe::ws {

namespace {

// 132: a closed MDF-e, whose answer still carries its authorisation protocol.
constexpr int k_com_protocolo[] = {100, 101, 104, 110, 129, 132, 301};
// These statuses let TratarResposta go on to update documents and save events. 101, 151 and 155
// are also in k_cancelado, which keeps a cancellation's protocol from being applied as an
// authorisation.
constexpr int k_sucesso[] = {100, 110, 150, 301, 302, 101, 151, 155};
constexpr int k_cancelado[] = {101, 151, 155};
// tpEvento of the cancellation event. A returned event of this type makes its protocol the one in
// force.
constexpr std::string_view k_cancelamento = "110111";

// Linear search that works on built-in arrays, as used by all three status lists.
template <class C> bool contem(const C& lista, int valor) {
  return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

} // namespace

TConsultaSituacao::TConsultaSituacao(IEngineWebService& engine, const TModeloWS& modelo,
                                     TDescricaoSituacao descricao, IDocumentosSituacao* documentos)
    : TDFeWebService(engine, modelo), m_descricao(std::move(descricao)), m_documentos(documentos) {
  Layout = m_descricao.Layout;
}

void TConsultaSituacao::SetChave(std::string_view chave) {
  // The key is compared after reduction to its key characters. Setting the same key again
  // therefore skips validation and keeps the current state.
  const std::string digitos = util::caracteres_chave(chave);
  if (digitos == m_chave)
    return;
  // An invalid key is reported to the model's error handler and also thrown. The previous key
  // stays in place.
  if (!m_engine.ChaveAcessoValida(digitos)) {
    const std::string texto =
        std::string(msg::k_chave) + "\"" + std::string(chave) + "\"" + std::string(msg::k_invalida);
    m_engine.ErroDoModelo(texto);
    throw EDFeException(texto);
  }
  m_chave = digitos;
}

void TConsultaSituacao::Limpar() {
  TDFeWebService::Limpar();
  // Every call starts from the base descriptor, and DefinirURL may switch to m_novo.
  m_atual = &m_descricao;
  m_servico_tabela.clear();
  m_acao_tabela.clear();
  // The action a layout chose is chosen again by the next call.
  if (m_servico_proprio) {
    Servico.clear();
    SoapAction.clear();
    m_servico_proprio = false;
  }
  SufixoEnvio = dfe::ws::troca::k_situacao.envio;
  SufixoResposta = dfe::ws::troca::k_situacao.resposta;
  versao.clear();
  verAplic.clear();
  xMotivo.clear();
  cStat = 0;
  Protocolo.clear();
  DhRecbto = 0;
  ProtocoloDocumento = {};
  ProtocoloXml.clear();
  RetornoCancelamento = {};
  EventosRetornados.clear();
  DocumentoComEventos.clear();
  // tpAmb and cUF start from the engine's configuration; DefinirURL then replaces them from the
  // key and the loaded documents.
  tpAmb = m_engine.Ambiente() == AmbienteTabela::producao ? 1 : 2;
  cUF = m_engine.UFCodigo();
}

std::string TConsultaSituacao::ModeloServico() const {
  if (m_atual->Modelos.empty())
    return m_engine.NomeModeloDFe();
  // The model is the two characters at 0-based offsets 20 and 21 of the key. A key with "57" there
  // maps to the descriptor's name for "57". A key shorter than 22 characters, or a model not
  // listed, gives an empty name. A descriptor with no models uses the engine's model name.
  const std::string modelo = m_chave.size() >= 22 ? m_chave.substr(20, 2) : std::string();
  for (const auto& [digitos, nome] : m_atual->Modelos) {
    if (digitos == modelo)
      return std::string(nome);
  }
  return {};
}

std::string TConsultaSituacao::UFServico() const {
  const std::string contingencia = m_engine.UFContingencia();
  // A contingency place derived from the emission form wins over the UF taken from the key.
  return contingencia.empty() ? UFParaSigla(cUF) : contingencia;
}

AmbienteTabela TConsultaSituacao::AmbienteServico() const {
  return tpAmb == 1 ? AmbienteTabela::producao : AmbienteTabela::homologacao;
}

double TConsultaSituacao::VersaoDaChamada() const {
  // Uses the version of the first loaded document with this key and a positive version. Otherwise
  // it uses VersaoConfigurada, or 0 when that is not set.
  if (m_documentos != nullptr) {
    for (std::size_t i = 0; i < m_documentos->Quantidade(); ++i)
      if (m_documentos->Chave(i) == m_chave && m_documentos->Versao(i) > 0)
        return m_documentos->Versao(i);
  }
  return VersaoConfigurada ? VersaoConfigurada() : 0.0;
}

void TConsultaSituacao::PrepararServico() {
  TDFeWebService::PrepararServico();
  // Descriptors marked SemCabecalho send the envelope without a header element.
  if (m_atual->SemCabecalho)
    ElementoCabecalho.clear();
}

double TConsultaSituacao::VersaoServico() const {
  return m_atual->Versao > 0 ? m_atual->Versao : TDFeWebService::VersaoServico();
}

void TConsultaSituacao::DefinirURL() {
  // The UF comes from the key's first two digits; a key starting "35" gives cUF 35 and the header
  // text "35".
  cUF = LerInteiro(m_chave.substr(0, 2));
  m_uf_cabecalho = std::to_string(cUF);
  // The environment of the loaded documents wins over the configured one.
  if (m_documentos != nullptr && m_documentos->Quantidade() > 0 && m_documentos->TpAmb(0) != 0) {
    tpAmb = m_documentos->TpAmb(0);
  }
  // The 0.0001 margin absorbs rounding. With m_novo at 4.00, a call version of 4.00 selects it and
  // 3.00 keeps the base descriptor.
  if (m_novo && VersaoDaChamada() + 0.0001 >= m_novo->Versao)
    m_atual = &*m_novo;
  TDFeWebService::DefinirURL();
  // Unversioned descriptors stop after the base URL lookup and never fetch a table service or
  // action.
  if (m_atual->Versao <= 0)
    return;
  // A table that has the service only under an older version would ask a
  // service of another layout.
  if (m_versao + 0.0001 < m_atual->Versao)
    GerarErro(std::string(m_atual->MensagemSemVersao) + Layout + "_" +
              FormatarVersao(m_atual->Versao));
  // A second lookup fetches the service name and SOAP action of the table entry.
  // DefinirServicoEAction uses them.
  const auto r = m_engine.BuscarServico(ModeloServico(), UFServico(), AmbienteServico(), Layout,
                                        VersaoServico());
  m_servico_tabela = r.Servico;
  m_acao_tabela = r.SoapAction;
}

void TConsultaSituacao::DefinirServicoEAction() {
  // m_servico_proprio marks Servico and SoapAction as chosen by this call, so Limpar clears them.
  // A Servico set by the caller is never cleared. Table values are used only when both are
  // present; otherwise defaults are built from NamespaceWsdl and the descriptor's suffixes.
  if (Servico.empty() && m_atual->Versao > 0) {
    m_servico_proprio = true;
    if (!m_servico_tabela.empty() && !m_acao_tabela.empty()) {
      Servico = m_servico_tabela;
      SoapAction = m_acao_tabela;
      return;
    }
  }
  if (Servico.empty())
    Servico = NamespaceWsdl() + std::string(m_atual->SufixoServico);
  if (SoapAction.empty())
    SoapAction = Servico + std::string(m_atual->SufixoAcao);
}

void TConsultaSituacao::DefinirDadosMsg() {
  const std::string elemento(m_atual->ElementoPedido);
  const std::string chave(m_atual->ElementoChave);
  DadosMsg =
      "<" + elemento + " xmlns=\"" + m_engine.NamespaceDFe() + "\" versao=\"" + VersaoDados + "\">";
  // The request's environment is the tpAmb DefinirURL chose, so a loaded document's environment
  // overrides the configuration.
  DadosMsg += "<tpAmb>" + std::to_string(tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ>";
  DadosMsg += "<" + chave + ">" + m_chave + "</" + chave + "></" + elemento + ">";
}

void TConsultaSituacao::LerResposta() {
  const std::string_view r = RespostaServico;
  // The answer's own values come before any protocol or event in the layout;
  // read them from the text outside those elements.
  std::string_view cabeca = r;
  // For each of the four elements present, the header is cut before that element's start. Taking
  // the minimum keeps the earliest cut, so status fields come only from text before any protocol,
  // cancellation or event.
  for (const auto nome : {m_atual->ElementoProtocolo, std::string_view("retCancCTe"),
                          std::string_view("infCanc"), m_atual->ElementoProcEvento}) {
    if (const auto e = ProcurarElemento(r, nome)) {
      cabeca =
          cabeca.substr(0, std::min<std::size_t>(cabeca.size(), e->completo.data() - r.data()));
    }
  }
  if (const auto raiz = ProcurarElemento(r, m_atual->ElementoRetorno))
    versao = AtributoXml(*raiz, "versao");
  tpAmb = LerInteiro(ValorXml(cabeca, "tpAmb"));
  verAplic = ValorXml(cabeca, "verAplic");
  cStat = LerInteiro(ValorXml(cabeca, "cStat"));
  xMotivo = ValorXml(cabeca, "xMotivo");
  cUF = LerInteiro(ValorXml(cabeca, "cUF"));

  // The protocol is read only for statuses in k_com_protocolo. For any other status,
  // ProtocoloDocumento stays as Limpar left it.
  if (contem(k_com_protocolo, cStat)) {
    if (auto prot = ProcurarElemento(r, m_atual->ElementoProtocolo)) {
      // The answer's element is a wrapper whose content is the protocol
      // element of the document's version; some authorities send that inner
      // element, others put infProt directly in the wrapper. The processed
      // document takes the protocol element itself, never the wrapper.
      if (const auto interno = ProcurarElemento(prot->conteudo, m_atual->ElementoProtocolo))
        prot = interno;
      // The protocol element is kept verbatim and later handed to AtualizarProtocolo.
      ProtocoloXml = std::string(prot->completo);
      if (const auto inf = ProcurarElemento(prot->conteudo, "infProt")) {
        const std::string_view t = inf->conteudo;
        auto& p = ProtocoloDocumento;
        p.Id = AtributoXml(*inf, "Id");
        p.tpAmb = LerInteiro(ValorXml(t, "tpAmb"));
        p.verAplic = ValorXml(t, "verAplic");
        p.chDFe = ValorXml(t, m_atual->ElementoChave);
        p.dhRecbto = LerDataHora(ValorXml(t, "dhRecbto"));
        p.nProt = ValorXml(t, "nProt");
        p.digVal = ValorXml(t, "digVal");
        p.cStat = LerInteiro(ValorXml(t, "cStat"));
        p.xMotivo = ValorXml(t, "xMotivo");
      }
      // The authority's message is optional; cMsg and xMsg stay unset without infFisco.
      if (const auto fisco = ProcurarElemento(prot->conteudo, "infFisco")) {
        ProtocoloDocumento.cMsg = LerInteiro(ValorXml(fisco->conteudo, "cMsg"));
        ProtocoloDocumento.xMsg = ValorXml(fisco->conteudo, "xMsg");
      }
    }
  }
  // The legacy cancellation record is read only for status 101, and only if infCanc is present.
  if (cStat == 101) {
    if (const auto canc = ProcurarElemento(r, "infCanc")) {
      const std::string_view t = canc->conteudo;
      auto& c = RetornoCancelamento;
      c.tpAmb = LerInteiro(ValorXml(t, "tpAmb"));
      c.verAplic = ValorXml(t, "verAplic");
      c.cStat = LerInteiro(ValorXml(t, "cStat"));
      c.xMotivo = ValorXml(t, "xMotivo");
      c.cUF = LerInteiro(ValorXml(t, "cUF"));
      c.chDFe = ValorXml(t, m_atual->ElementoChave);
      c.dhRecbto = LerDataHora(ValorXml(t, "dhRecbto"));
      c.nProt = ValorXml(t, "nProt");
    }
  }
  // proc is a copy, so replacing it with the inner element leaves the found list unchanged.
  for (auto proc : ProcurarTodos(r, m_atual->ElementoProcEvento)) {
    // CT-e 4.00 wraps each whole processed event in an element of the
    // same name: the event is the inner one.
    if (const auto interno = ProcurarElemento(proc.conteudo, m_atual->ElementoProcEvento))
      proc = *interno;
    TEventoRetornado e;
    e.Xml = std::string(proc.completo);
    e.Conteudo = std::string(proc.conteudo);
    const std::string_view t = proc.conteudo;
    // The event itself: the first infEvento, before the answer part.
    if (const auto inf = ProcurarElemento(t, "infEvento")) {
      const std::string_view ev = inf->conteudo;
      e.Id = AtributoXml(*inf, "Id");
      e.cOrgao = LerInteiro(ValorXml(ev, "cOrgao"));
      e.CNPJ = ValorXml(ev, "CNPJ");
      if (e.CNPJ.empty())
        e.CNPJ = ValorXml(ev, "CPF");
      e.chDFe = ValorXml(ev, m_atual->ElementoChave);
      e.dhEvento = LerDataHora(ValorXml(ev, "dhEvento"));
      e.tpEvento = ValorXml(ev, "tpEvento");
      e.nSeqEvento = LerInteiro(ValorXml(ev, "nSeqEvento"));
      e.descEvento = ValorXml(ev, "descEvento");
      e.cUF = LerInteiro(ValorXml(ev, "cUF"));
      e.cMun = LerInteiro(ValorXml(ev, "cMun"));
      // Without cOrgao, the first two digits of the event's key stand in; a key starting "43"
      // gives 43.
      if (e.cOrgao == 0)
        e.cOrgao = LerInteiro(e.chDFe.substr(0, 2));
      // The answer part: every infEvento of the retEvento* element.
      const std::size_t depois =
          static_cast<std::size_t>(inf->completo.data() - t.data()) + inf->completo.size();
      // The search starts just past the event's own infEvento, so that element is never counted
      // among the answers that follow it.
      for (const auto& ret : ProcurarTodos(t.substr(depois), "infEvento")) {
        const std::string_view rt = ret.conteudo;
        TRetornoEvento re;
        re.cStat = LerInteiro(ValorXml(rt, "cStat"));
        re.xMotivo = ValorXml(rt, "xMotivo");
        re.tpEvento = ValorXml(rt, "tpEvento");
        re.nSeqEvento = LerInteiro(ValorXml(rt, "nSeqEvento"));
        re.dhRegEvento = LerDataHora(ValorXml(rt, "dhRegEvento"));
        re.nProt = ValorXml(rt, "nProt");
        e.Retornos.push_back(std::move(re));
      }
    }
    EventosRetornados.push_back(std::move(e));
  }
}

bool TConsultaSituacao::TratarResposta() {
  RespostaServico = ExtrairResultado(RetornoHttp, m_atual->ElementosResposta);
  ExigirResposta();
  LerResposta();

  // Protocol in force: a cancellation (legacy record or 110111 event) wins
  // over the authorisation.
  Mensagem = xMotivo;
  bool cancelado = false;
  // A legacy record sets the protocol first. Any cancellation event found below overrides it, and
  // the last one found wins.
  if (RetornoCancelamento.cStat > 0) {
    Protocolo = RetornoCancelamento.nProt;
    DhRecbto = RetornoCancelamento.dhRecbto;
    Mensagem = xMotivo;
    cancelado = true;
  }
  for (const auto& evento : EventosRetornados) {
    for (const auto& ret : evento.Retornos) {
      // The answer's tpEvento is used when present, otherwise the event's own.
      const std::string tipo = ret.tpEvento.empty() ? evento.tpEvento : ret.tpEvento;
      if (tipo == k_cancelamento) {
        Protocolo = ret.nProt;
        DhRecbto = ret.dhRegEvento;
        Mensagem = ret.xMotivo;
        cancelado = true;
      }
    }
  }
  // The authorisation protocol applies only when no cancellation was found.
  if (!cancelado && !ProtocoloDocumento.nProt.empty()) {
    Protocolo = ProtocoloDocumento.nProt;
    DhRecbto = ProtocoloDocumento.dhRecbto;
    Mensagem = ProtocoloDocumento.xMotivo;
  }

  const bool sucesso = contem(k_sucesso, cStat);
  // A status outside k_sucesso returns false, with all answer fields already filled for the
  // caller.
  if (!sucesso)
    return false;

  bool achou = false;
  if (m_documentos != nullptr) {
    // Every loaded document with this key is updated, not only the first.
    for (std::size_t i = 0; i < m_documentos->Quantidade(); ++i) {
      if (m_documentos->Chave(i) != m_chave)
        continue;
      achou = true;
      AtualizarDocumento(i);
    }
    // When no loaded document matches, the document is looked for in storage instead.
    if (!achou)
      CompletarArmazenado();
  }
  const bool sem_documentos = m_documentos == nullptr || m_documentos->Quantidade() == 0;
  // Events are saved only when a loaded document matched or none were loaded. Loaded documents
  // that do not match suppress the saving.
  if ((achou || sem_documentos) && ExtrairEventos && m_engine.SalvarArquivos()) {
    for (const auto& evento : EventosRetornados)
      SalvarEvento(evento);
  }
  return true;
}

void TConsultaSituacao::AtualizarDocumento(std::size_t i) {
  const auto& p = ProtocoloDocumento;
  // The answer's protocol is applied when there is one that is not a cancellation's. It is also
  // applied for UF 51 with status 101, whatever the protocol.
  const bool aplicar =
      (!p.nProt.empty() && !contem(k_cancelado, p.cStat)) || (cUF == 51 && cStat == 101);
  // The digest is checked only when configured and the protocol carries one. A document with an
  // empty digest passes the check.
  if (m_engine.ValidarDigest() && !p.digVal.empty()) {
    const std::string digest = m_documentos->DigestValue(i);
    if (!digest.empty() && !util::iequals(digest, p.digVal)) {
      throw std::runtime_error(std::string(msg::k_digest_documento) + m_chave +
                               std::string(msg::k_nao_confere));
    }
  }
  // Without aplicar, the authority's protocol is passed as read. With it, the answer's
  // environment, application version, key and the protocol in force (possibly a cancellation's)
  // replace those fields.
  TProtocoloDocumento registro = p;
  if (aplicar) {
    registro.tpAmb = tpAmb;
    registro.verAplic = verAplic;
    registro.chDFe = m_chave;
    registro.dhRecbto = DhRecbto;
    registro.nProt = Protocolo;
  }
  // The processed document has the document's own layout, whichever
  // layout the query spoke.
  const double versao_documento = m_documentos->Versao(i);
  const std::string processado = m_documentos->AtualizarProtocolo(
      i, registro, aplicar, ProtocoloXml,
      versao_documento > 0 ? FormatarVersao(versao_documento) : VersaoDados);
  // DocumentoComEventos is built only when applying with events present; otherwise it stays as
  // Limpar left it when handed to SalvarDocumento.
  if (aplicar && !EventosRetornados.empty())
    DocumentoComEventos = Combinado(processado);
  if (!m_engine.SalvarArquivos())
    return;
  // The authority has answered: a failure to save is reported beside the
  // answer (FalhaGravacao), which the caller still receives whole.
  try {
    m_documentos->SalvarDocumento(i, DocumentoComEventos,
                                  std::string(m_atual->SufixoArquivoCombinado));
  } catch (const std::exception& e) {
    AnotarFalhaGravacao(e.what());
  }
}

void TConsultaSituacao::CompletarArmazenado() {
  const auto& p = ProtocoloDocumento;
  // A stored document is completed only for a numbered, successful protocol that is not a
  // cancellation's.
  if (p.nProt.empty() || contem(k_cancelado, p.cStat) || !contem(k_sucesso, p.cStat))
    return;
  const auto i = m_documentos->CarregarArmazenado(m_chave);
  if (!i)
    return;
  // Only the document the authority registered is completed: its digest
  // must be the protocol's, whatever Geral.ValidarDigest says.
  const std::string digest = m_documentos->DigestValue(*i);
  if (p.digVal.empty() || digest.empty() || !util::iequals(digest, p.digVal)) {
    RegistrarLog(std::string(msg::k_digest_documento) + m_chave + std::string(msg::k_nao_confere));
    m_documentos->Descartar(*i);
    return;
  }
  // Descartar runs on every path after loading, including when AtualizarDocumento throws, so the
  // stored document never stays loaded.
  try {
    AtualizarDocumento(*i);
  } catch (...) {
    m_documentos->Descartar(*i);
    throw;
  }
  m_documentos->Descartar(*i);
}

std::string TConsultaSituacao::Combinado(const std::string& processado) const {
  const std::string proc(m_atual->ElementoProcCombinado);
  const std::string ev(m_atual->ElementoProcEvento);
  std::string eventos;
  const std::string& r = RespostaServico;
  // The search is case-insensitive. The events text runs from the first event element to the
  // root's closing tag, or to the end of the answer when that tag is missing.
  const auto inicio = util::fold_case(r).find(util::fold_case("<" + ev));
  const auto fim =
      util::fold_case(r).find(util::fold_case("</" + std::string(m_atual->ElementoRetorno)));
  if (inicio != std::string::npos)
    eventos = r.substr(inicio, fim == std::string::npos ? fim : fim - inicio);
  // Both wrappers carry the answer's own version attribute, not the document's.
  std::string s = m_atual->DeclaracaoNoCombinado ? std::string(k_declaracao_utf8) : std::string();
  s += "<" + std::string(m_atual->ElementoCombinado) + ">";
  s += "<" + proc + " versao=\"" + versao + "\">" + processado + "</" + proc + ">";
  s += "<" + ev + " versao=\"" + versao + "\">" + eventos + "</" + ev + ">";
  s += "</" + std::string(m_atual->ElementoCombinado) + ">";
  return s;
}

void TConsultaSituacao::SalvarEvento(const TEventoRetornado& evento) {
  // The file name comes from the event's Id: type, key and sequence (52
  // digits). Anything else (it is the authority's text) gives a date-time name.
  std::string nome;
  // "Id=\"ID" is six characters, so the name is the next 52. All of them must be digits, or the
  // name falls back.
  const auto pos = evento.Xml.find("Id=\"ID");
  if (pos != std::string::npos && evento.Xml.size() >= pos + 6 + 52) {
    nome = evento.Xml.substr(pos + 6, 52);
    if (!util::only_digits(nome))
      nome.clear();
  }
  if (nome.empty()) {
    // The fallback name is the current date and time as 14 digits: year, month, day, hour, minute,
    // second.
    const auto p = util::DecodeDateTime(util::Now());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    nome = buf;
  }
  const std::string ev(m_atual->ElementoProcEvento);
  const std::string texto = "<" + ev + " versao=\"" + versao + "\" xmlns=\"" +
                            m_engine.NamespaceDFe() + "\">" + evento.Conteudo + "</" + ev + ">";
  // The folder comes from the event type and the event's CNPJ, which holds the CPF when no CNPJ
  // was present.
  const std::string pasta = m_engine.CaminhoEvento(evento.tpEvento, evento.CNPJ);
  m_engine.SalvarArquivoXml(nome + std::string(m_atual->SufixoArquivoEvento), texto, pasta, false);
}

std::string TConsultaSituacao::MensagemDeLog() {
  return "Versão Layout: " + versao + " \r\nIdentificador: " + ProtocoloDocumento.Id +
         " \r\nAmbiente: " + std::to_string(tpAmb) + " \r\nVersão Aplicativo: " + verAplic +
         " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
         " \r\nUF: " + UFParaSigla(cUF) + " \r\nChave Acesso: " + m_chave +
         " \r\nRecebimento: " + FormatarDataHoraLog(DhRecbto) + " \r\nProtocolo: " + Protocolo +
         " \r\nDigest Value: " + ProtocoloDocumento.digVal + " \r\n";
}

std::string DescricaoTipoEvento(const std::string& tpEvento, const std::string& descricao_xml) {
  // clang-format off
  static constexpr std::pair<std::string_view, std::string_view> k_tipos[] = {
    {"110110", "Carta de Correcao"}, {"110111", "Cancelamento"}, {"110112", "Encerramento"},
    {"110113", "EPEC"}, {"110114", "Inclusao Condutor"}, {"110115", "Inclusao DF-e"},
    {"110116", "Pagamento Operacao MDF-e"}, {"110117", "Confirmacao Servico Transporte"},
    {"110118", "Alteracao Pagamento Servico MDFe"}, {"110160", "Registro Multimodal"},
    {"110170", "Informacoes da GTV"}, {"110180", "Comprovante de Entrega do CT-e"},
    {"110181", "Cancelamento do Comprovante de Entrega do CT-e"}, {"610110", "Prestacao do Servico em Desacordo"},
    {"110190", "Insucesso na Entrega do CT-e"}, {"110191", "Cancelamento do Insucesso de Entrega do CT-e"},
    {"610111", "Cancelamento Prestacao do Servico em Desacordo"}, {"110300", "Vinculacao do Pagamento"},
    {"110301", "Cancelamento da vinculacao do pagamento"},
  };
  // clang-format on
  for (const auto& [codigo, descricao] : k_tipos) {
    // Six-digit codes are matched exactly. An unknown code returns the description read from the
    // XML.
    if (codigo == tpEvento)
      return std::string(descricao);
  }
  return descricao_xml;
}

} // namespace dfe::ws
