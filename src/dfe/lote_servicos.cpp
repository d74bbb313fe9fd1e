/*
 * Sends a batch of CT-e or MDF-e documents and queries its receipt. TRecepcaoDFe builds the batch
 * message from the signed documents and reads the submission answer. TRetRecepcaoDFe shares the
 * same TDescricaoLote and IDocumentosLote, polls the receipt while it answers 105, then applies
 * each returned protocol to the document with the same key. EnviarLote drives both in order: check
 * the count, sign and validate, submit, hand the receipt to the query, consult, and turn
 * rejections or a lost answer into errors. A duplicate rejection naming a protocol may be replaced
 * by the registered protocol fetched through ConsultarSituacao.
 */
#include "dfe/lote_servicos.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/dfe_configuracoes.hpp"
#include "dfe/messages.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <fmt/format.h>
#include <thread>

namespace dfe {

TParametrosConsulta ParametrosConsulta(const TWebServicesConf& conf) {
  // The trailing {} leaves Esperar empty, which the TRetRecepcaoDFe constructor replaces with a
  // real sleep.
  return {conf.Tentativas(), static_cast<int>(conf.IntervaloTentativas()),
          static_cast<int>(conf.AguardarConsultaRet()), {}};
}

// Takes from the first opening tag of `nome` to the last matching closing tag, inclusive; empty
// when either is missing or the closing tag comes first.
std::string ElementoDoDocumento(const std::string& xml, std::string_view nome) {
  const std::string abre = "<" + std::string(nome), fecha = "</" + std::string(nome) + ">";
  std::size_t ini = 0;
  while ((ini = xml.find(abre, ini)) != std::string::npos) {
    const char c = ini + abre.size() < xml.size() ? xml[ini + abre.size()] : '\0';
    // The character after "<nome" must be a space or '>', so a longer tag sharing the prefix is
    // skipped: for nome "CTe" in "<CTeProc><CTe versao=...>...</CTe></CTeProc>", "<CTeProc" is
    // passed over and "<CTe " is taken.
    if (c == ' ' || c == '>')
      break;
    ++ini;
  }
  const auto fim = xml.rfind(fecha);
  if (ini == std::string::npos || fim == std::string::npos || fim < ini)
    return {};
  return xml.substr(ini, fim + fecha.size() - ini);
}

namespace {

ws::AmbienteTabela ambiente_de(int tpAmb) {
  // Only 1 means production; every other value maps to homologation.
  return tpAmb == 1 ? ws::AmbienteTabela::producao : ws::AmbienteTabela::homologacao;
}

std::string chaves_de(const IDocumentosLote& documentos) {
  std::string chaves;
  for (std::size_t i = 0; i < documentos.Quantidade(); ++i)
    chaves += (i ? ", " : "") + documentos.Chave(i);
  return chaves;
}

} // namespace

// Finds the protocol in a situation answer by text search rather than the XML reader; nullopt when
// there is no "prot" + modelo element or it has no infProt. XMLprotDFe keeps the complete text of
// the innermost element found.
std::optional<TProtDFe> ProtocoloDaSituacao(std::string_view resposta, std::string_view modelo) {
  const std::string nome = "prot" + std::string(modelo);
  auto prot = ws::ProcurarElemento(resposta, nome);
  // Down through any wrapper of the same name to the element holding infProt.
  while (prot) {
    const auto dentro = ws::ProcurarElemento(prot->conteudo, nome);
    if (!dentro)
      break;
    prot = dentro;
  }
  if (!prot)
    return std::nullopt;
  const auto inf = ws::ProcurarElemento(prot->conteudo, "infProt");
  if (!inf)
    return std::nullopt;
  const std::string_view t = inf->conteudo;
  TProtDFe p;
  p.XMLprotDFe = std::string(prot->completo);
  p.Id = ws::AtributoXml(*inf, "Id");
  DeCodigo(ws::ValorXml(t, "tpAmb"), p.tpAmb);
  p.verAplic = ws::ValorXml(t, "verAplic");
  p.chDFe = ws::ValorXml(t, "ch" + std::string(modelo));
  p.dhRecbto = ws::LerDataHora(ws::ValorXml(t, "dhRecbto"));
  p.nProt = ws::ValorXml(t, "nProt");
  p.digVal = ws::ValorXml(t, "digVal");
  p.cStat = ws::LerInteiro(ws::ValorXml(t, "cStat"));
  p.xMotivo = ws::ValorXml(t, "xMotivo");
  p.cMsg = ws::LerInteiro(ws::ValorXml(t, "cMsg"));
  p.xMsg = ws::ValorXml(t, "xMsg");
  return p;
}

// Extracts the protocol number from a duplicate rejection: only for cStat 204, taken between
// "[nProt:" and the next ']', trimmed, and kept only when all digits. "Duplicidade [nProt:
// 123456]" gives "123456"; "[nProt:abc]" or a missing ']' gives empty.
std::string ProtocoloDaDuplicidade(int cStat, std::string_view xMotivo) {
  constexpr std::string_view k_marca = "[nProt:";
  if (cStat != 204)
    return {};
  const auto inicio = xMotivo.find(k_marca);
  if (inicio == std::string_view::npos)
    return {};
  const auto fim = xMotivo.find(']', inicio);
  if (fim == std::string_view::npos)
    return {};
  const std::string nProt(util::trim_view(xMotivo.substr(inicio + k_marca.size(), fim - inicio - k_marca.size())));
  return !nProt.empty() && util::only_digits(nProt) ? nProt : std::string();
}

std::optional<TProtDFe> RecuperarDuplicidade(const TConsultarSituacao& consultar,
                                             ws::IEngineWebService& engine,
                                             const TDescricaoLote& descricao,
                                             const IDocumentosLote& documentos, std::size_t i,
                                             const TProtDFe& protocolo) {
  // SEFAZ says the key is authorised already and names the protocol: ask
  // for the registered protocol and take it only when it is that protocol,
  // an authorisation, of this very document (same digest).
  const std::string nProt = ProtocoloDaDuplicidade(protocolo.cStat, protocolo.xMotivo);
  // Without a number in the rejection, or without a ConsultarSituacao callback, there is nothing
  // to recover and the rejection stands.
  if (nProt.empty() || !consultar)
    return std::nullopt;
  std::optional<TProtDFe> registrado;
  // A failing situation query is only logged; the original rejection then stays in force.
  try {
    registrado = ProtocoloDaSituacao(consultar(documentos.Chave(i)), descricao.Modelo);
  } catch (const std::exception& e) {
    engine.EmitirLog(e.what());
    return std::nullopt;
  }
  const auto& codigos = descricao.CodigosProc;
  // Every check must hold: a parsed protocol, the same nProt the rejection named, the same key
  // after caracteres_chave, a cStat among CodigosProc, and a non-empty digest equal, ignoring
  // case, to this document's DigestValue.
  if (!registrado || registrado->nProt != nProt ||
      util::caracteres_chave(registrado->chDFe) != documentos.Chave(i) ||
      std::find(codigos.begin(), codigos.end(), registrado->cStat) == codigos.end() ||
      registrado->digVal.empty() || !util::iequals(registrado->digVal, documentos.DigestValue(i)))
    return std::nullopt;
  return registrado;
}

TRecepcaoDFe::TRecepcaoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                           const TDescricaoLote& descricao, IDocumentosLote& documentos)
    : TDFeWebService(engine, modelo), m_descricao(descricao), m_documentos(documentos) {
  // The receipt query's constructor later overrides this with LayoutRetorno.
  Layout = m_descricao.LayoutEnvio;
}

void TRecepcaoDFe::Limpar() {
  // Base state first, then this service's exchange-file suffixes and the previous answer, so a
  // reused object starts clean.
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_lote.envio;
  SufixoResposta = dfe::ws::troca::k_lote.resposta;
  Retorno = TretEnvDFe{};
}

std::string TRecepcaoDFe::UFServico() const {
  // In a contingency section the engine's contingency authority is used only when it is SVC-RS or
  // SVC-SP; otherwise the first document's state, falling back to the engine's UF when there is no
  // document or SiglaUF yields empty.
  if (m_descricao.SecaoContingencia) {
    const std::string c = m_engine.UFContingencia();
    if (c == "SVC-RS" || c == "SVC-SP")
      return c;
  }
  const std::string uf = m_documentos.Quantidade() ? SiglaUF(m_documentos.cUF(0)) : std::string();
  return uf.empty() ? m_engine.UF() : uf;
}

void TRecepcaoDFe::DefinirURL() {
  // Only the first document's tpAmb is compared with the engine's environment; the header state is
  // set from its cUF before the base DefinirURL runs.
  if (m_documentos.Quantidade() && ambiente_de(m_documentos.tpAmb(0)) != m_engine.Ambiente())
    m_engine.ErroDoModelo(std::string(m_descricao.MensagemAmbiente));
  if (m_documentos.Quantidade())
    m_uf_cabecalho = std::to_string(m_documentos.cUF(0));
  TDFeWebService::DefinirURL();
}

std::string TRecepcaoDFe::ChavesDoPedido() const {
  return chaves_de(m_documentos);
}

void TRecepcaoDFe::DefinirServicoEAction() {
  // The service is the WSDL namespace plus the description's service name, and the SOAP action
  // appends the action name to that.
  Servico = NamespaceWsdl() + std::string(m_descricao.ServicoEnvio);
  SoapAction = Servico + std::string(m_descricao.AcaoEnvio);
}

void TRecepcaoDFe::DefinirDadosMsg() {
  const std::string elemento(m_descricao.ElementoEnvio);
  std::string dados = "<" + elemento + " xmlns=\"" + m_engine.NamespaceDFe() + "\" versao=\"" +
                      VersaoDados + "\"><idLote>" + Lote + "</idLote>";
  // Each signed document is cut to its ElementoDocumento and appended after idLote inside the
  // root; a document lacking that element goes to GerarErro.
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
    // A document whose element the batch does not take is never sent.
    const std::string documento =
        ElementoDoDocumento(m_documentos.XmlAssinado(i), m_descricao.ElementoDocumento);
    if (documento.empty())
      GerarErro(std::string(dfe::msg::k_elemento_fora_do_lote) +
                std::string(m_descricao.ElementoDocumento));
    dados += documento;
  }
  dados += "</" + elemento + ">";
  // The limit applies to the whole message in bytes; the error shows kilobytes by integer
  // division, so 512000 bytes reads "500 Kbytes".
  if (dados.size() > m_descricao.LimiteTamanho)
    GerarErro(std::string(m_descricao.MensagemTamanho) + std::to_string(dados.size() / 1024) +
              " Kbytes");
  DadosMsg = std::move(dados);
  // Clearing Recibo here keeps a receipt from an earlier submission from surviving into this one.
  Recibo.clear();
}

bool TRecepcaoDFe::TratarResposta() {
  RespostaServico = ws::ExtrairResultado(RetornoHttp, m_descricao.ResultadosEnvio);
  ExigirResposta();
  if (!Retorno.LerXml(RespostaServico)) {
    // Nothing of an unreadable answer is a status: the outcome is unknown.
    Retorno = TretEnvDFe{};
    ExigirLeitura(false);
  }
  // Recibo and Mensagem come from the answer even on failure; only cStat 103 returns true.
  Recibo = Retorno.nRec;
  Mensagem = Retorno.xMotivo;
  return Retorno.cStat == 103;
}

std::string TRecepcaoDFe::MensagemDeLog() {
  // cUF is shown as a state abbreviation and dhRecbto in the log's date format.
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\nUF: {} \r\nRecibo: {} \r\nRecebimento: {} \r\nTempo Médio: {} \r\n",
      Retorno.versao, Codigo(Retorno.tpAmb), Retorno.verAplic, Retorno.cStat, Retorno.xMotivo,
      ws::UFParaSigla(Retorno.cUF), Retorno.nRec, ws::FormatarDataHoraLog(Retorno.dhRecbto),
      Retorno.tMed);
}

TRetRecepcaoDFe::TRetRecepcaoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                                 const TDescricaoLote& descricao, IDocumentosLote& documentos,
                                 TParametrosConsulta parametros)
    : TRecepcaoDFe(engine, modelo, descricao, documentos), m_parametros(std::move(parametros)) {
  // A caller-supplied Esperar is kept; only an empty one is replaced by a sleep on the calling
  // thread.
  Layout = m_descricao.LayoutRetorno;
  if (!m_parametros.Esperar)
    m_parametros.Esperar = [](int ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
}

void TRetRecepcaoDFe::Limpar() {
  // Calls TDFeWebService::Limpar directly, not TRecepcaoDFe::Limpar, so the submission's Retorno
  // is left as it was.
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_recibo.envio;
  SufixoResposta = dfe::ws::troca::k_recibo.resposta;
  // Undo what the previous answer wrote into the loaded documents.
  for (const TProtDFe& p : RetornoConsulta.ProtDFe)
    for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i)
      if (m_documentos.Chave(i) == util::caracteres_chave(p.chDFe))
        m_documentos.LimparProtocolo(i);
  RetornoConsulta = TRetConsReciDFe{};
  // Set after the reset because TRetConsReciDFe::LerXml builds its tag names from Modelo.
  RetornoConsulta.Modelo = std::string(m_descricao.Modelo);
  Recuperado = false;
  cStat = 0;
  xMotivo.clear();
  ChaveDFe.clear();
  Protocolo.clear();
}

void TRetRecepcaoDFe::DefinirURL() {
  if (m_documentos.Quantidade() && ambiente_de(m_documentos.tpAmb(0)) != m_engine.Ambiente())
    m_engine.ErroDoModelo(std::string(m_descricao.MensagemAmbiente));
  // The receipt is queried where the batch went, under the same state.
  if (m_documentos.Quantidade())
    m_uf_cabecalho = std::to_string(m_documentos.cUF(0));
  TDFeWebService::DefinirURL();
}

void TRetRecepcaoDFe::DefinirServicoEAction() {
  Servico = NamespaceWsdl() + std::string(m_descricao.ServicoRetorno);
  SoapAction = Servico + std::string(m_descricao.AcaoRetorno);
}

void TRetRecepcaoDFe::DefinirDadosMsg() {
  // The query's tpAmb follows the engine's environment, not the documents'; Recibo must already
  // hold the receipt, which EnviarLote copies from the submission.
  TConsReciDFe c;
  c.Modelo = std::string(m_descricao.Modelo);
  c.Namespace = m_engine.NamespaceDFe();
  c.Versao = VersaoDados;
  c.tpAmb = m_engine.Ambiente() == ws::AmbienteTabela::producao ? TTipoAmbiente::taProducao
                                                                : TTipoAmbiente::taHomologacao;
  c.nRec = Recibo;
  c.GerarXML();
  DadosMsg = c.Xml();
}

bool TRetRecepcaoDFe::TratarResposta() {
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {m_descricao.ResultadoRetorno});
  ExigirResposta();
  // Set again before reading so the tag names are right even if Limpar left Modelo unset.
  RetornoConsulta.Modelo = std::string(m_descricao.Modelo);
  if (!RetornoConsulta.LerXml(RespostaServico)) {
    // Nothing of an unreadable answer is a status: the result stays unknown.
    RetornoConsulta = TRetConsReciDFe{};
    RetornoConsulta.Modelo = std::string(m_descricao.Modelo);
    ExigirLeitura(false);
  }
  cStat = RetornoConsulta.cStat;
  xMotivo = RetornoConsulta.xMotivo;
  Mensagem = xMotivo;
  return cStat == 105; // still processing
}

// Waits AguardarConsultaRet first, then makes one query and up to Tentativas more while the answer
// is 105, each after at least 1000 ms. With Tentativas 3 and an interval of 500, at most 4 queries
// run 1000 ms apart. Any final status other than 104 returns false without applying protocols.
bool TRetRecepcaoDFe::Consultar() {
  Consultas = 0;
  if (m_parametros.AguardarConsultaRet > 0)
    m_parametros.Esperar(m_parametros.AguardarConsultaRet);
  const int intervalo = std::max(m_parametros.IntervaloTentativas, 1000);
  ++Consultas;
  bool processando = Processar();
  for (int i = 0; processando && i < m_parametros.Tentativas; ++i) {
    m_parametros.Esperar(intervalo);
    ++Consultas;
    processando = Processar();
  }
  if (RetornoConsulta.cStat != 104)
    return false;
  return AplicarProtocolos();
}

// Each protocol goes to every loaded document with the same key. With ValidarDigest on, a
// non-empty digVal differing from the document's digest goes to ErroDoModelo. A recoverable
// duplicate is swapped for the registered protocol first, and it is applied as an authorisation
// only when its cStat is in CodigosProc.
bool TRetRecepcaoDFe::AplicarProtocolos() {
  const auto& protocolos = RetornoConsulta.ProtDFe;
  if (!protocolos.empty())
    Mensagem = protocolos.front().xMotivo;
  std::map<std::string, TProtDFe> recuperados; // by key
  for (const TProtDFe& p : protocolos) {
    const std::string chave = util::caracteres_chave(p.chDFe);
    for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
      if (m_documentos.Chave(i) != chave)
        continue;
      if (m_engine.ValidarDigest() && !p.digVal.empty() && p.digVal != m_documentos.DigestValue(i))
        m_engine.ErroDoModelo(std::string(ws::msg::k_digest_documento) + chave +
                              std::string(ws::msg::k_nao_confere));
      const auto& codigos = m_descricao.CodigosProc;
      TProtDFe protocolo = p;
      if (auto registrado = RecuperarDuplicidade(ConsultarSituacao, m_engine, m_descricao, m_documentos, i, p)) {
        protocolo = std::move(*registrado);
        recuperados[chave] = protocolo;
        Recuperado = true;
      }
      const bool aplicar =
          std::find(codigos.begin(), codigos.end(), protocolo.cStat) != codigos.end();
      m_documentos.AplicarProtocolo(i, protocolo, aplicar, VersaoDados);
    }
  }
  // algum, the return value, says at least one document is confirmed; when any is not, Mensagem
  // gains one "Numero->cStat-xMotivo" line per unconfirmed document.
  bool algum = false, todos = true;
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
    if (m_documentos.Confirmado(i))
      algum = true;
    else
      todos = false;
  }
  if (!todos) {
    Mensagem += std::string(m_descricao.NaoConfirmados) + "\r\n";
    for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i)
      if (!m_documentos.Confirmado(i))
        Mensagem += m_documentos.Numero(i) + "->" + std::to_string(m_documentos.cStatProtocolo(i)) +
                    "-" + m_documentos.xMotivoProtocolo(i) + "\r\n";
  }
  // The summary fields come from the first protocol only, whatever the batch size.
  if (!protocolos.empty()) {
    ChaveDFe = protocolos.front().chDFe;
    Protocolo = protocolos.front().nProt;
    cStat = protocolos.front().cStat;
    xMotivo = protocolos.front().xMotivo;
    // A recovered protocol answers in place of the duplicate rejection.
    if (const auto r = recuperados.find(util::caracteres_chave(ChaveDFe)); r != recuperados.end()) {
      Protocolo = r->second.nProt;
      cStat = r->second.cStat;
      xMotivo = r->second.xMotivo;
      Mensagem = xMotivo;
    }
  }
  return algum;
}

std::string TRetRecepcaoDFe::MensagemDeLog() {
  const TRetConsReciDFe& r = RetornoConsulta;
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nRecibo: {} \r\n"
      "Status Código: {} \r\nStatus Descrição: {} \r\nUF: {} \r\ncMsg: {} \r\nxMsg: {} \r\n",
      r.versao, Codigo(r.tpAmb), r.verAplic, r.nRec, r.cStat, r.xMotivo, ws::UFParaSigla(r.cUF),
      r.cMsg, r.xMsg);
}

// Joins the submission's and the query's FalhaGravacao texts with CRLF, skipping empty ones.
TResultadoEnvio ResultadoLote(const TRecepcaoDFe& envio, const TRetRecepcaoDFe& consulta) {
  TResultadoEnvio r;
  r.cStatEnvio = envio.Retorno.cStat;
  r.xMotivoEnvio = envio.Retorno.xMotivo;
  r.cStat = consulta.cStat;
  r.xMotivo = consulta.xMotivo;
  r.Recibo = consulta.Recibo;
  r.Protocolo = consulta.Protocolo;
  r.Recuperado = consulta.Recuperado;
  for (const std::string* f : {&envio.FalhaGravacao, &consulta.FalhaGravacao}) {
    if (f->empty())
      continue;
    if (!r.FalhaGravacao.empty())
      r.FalhaGravacao += "\r\n";
    r.FalhaGravacao += *f;
  }
  return r;
}

bool EnviarLote(TRecepcaoDFe& envio, TRetRecepcaoDFe& consulta, IDocumentosLote& documentos,
                ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                const std::string& lote) {
  const std::size_t n = documentos.Quantidade();
  // The count is checked against empty and LimiteDocumentos before anything is signed.
  if (n == 0)
    engine.GerarErro(std::string(descricao.MensagemVazio));
  if (n > descricao.LimiteDocumentos)
    engine.GerarErro(std::string(descricao.MensagemLimite) + std::to_string(n));
  documentos.AssinarEValidar();
  envio.Lote = lote;
  // Logs and throws EResultadoDesconhecido with the receipt, empty when none, and all keys, for
  // the cases where the authority may hold the batch but its outcome was never read.
  const auto desconhecido = [&](const std::string& texto, const std::string& recibo) {
    engine.EmitirLog("ERRO: " + texto);
    throw EResultadoDesconhecido(texto, recibo, chaves_de(documentos));
  };
  bool recebido = false;
  try {
    recebido = envio.Processar();
  } catch (const EDFeException& e) {
    // Written but unanswered: the batch may be at the authority.
    if (envio.RequisicaoEnviada() && envio.Retorno.cStat == 0)
      desconhecido(e.what(), {});
    throw;
  }
  // A submission that did not return 103 is turned into a rejection carrying the answer's status.
  if (!recebido)
    ws::GerarRejeicao(engine, envio.Retorno.cStat, envio.Retorno.xMotivo, envio.Mensagem);
  // The receipt query asks about exactly the receipt the submission received.
  consulta.Recibo = envio.Recibo;
  bool confirmado = false;
  try {
    confirmado = consulta.Consultar();
  } catch (const EDFeException& e) {
    // The batch was received; only its result is missing (a failure after
    // an answer was read is the answer's own).
    if (!consulta.RequisicaoEnviada() || consulta.RetornoConsulta.cStat != 0)
      throw;
    desconhecido(fmt::format(fmt::runtime(ws::msg::k_lote_sem_resultado), envio.Recibo,
                             chaves_de(documentos)) +
                     "\r\n" + e.what(),
                 envio.Recibo);
  }
  // Not confirmed: the documents' status, or the batch's when the receipt
  // query answered none.
  if (!confirmado) {
    if (consulta.cStat > 0)
      ws::GerarRejeicao(engine, consulta.cStat, consulta.xMotivo, consulta.Mensagem);
    else
      ws::GerarRejeicao(engine, envio.Retorno.cStat, envio.Retorno.xMotivo, consulta.Mensagem);
  }
  return true;
}

} // namespace dfe
