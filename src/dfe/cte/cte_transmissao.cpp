/*
 * Routes the engine's loaded CT-e documents to the reception that takes them, and runs events,
 * cancellations and voidings over services built once in the constructor. The constructor gives
 * one situation-query callback to the batch, OS and event services and keeps it for the
 * per-document 4.00 receptions. Enviar chooses between a 4.00 one-by-one sending, a batch and a
 * single synchronous CT-e OS, and records the path taken in m_envioOS and m_envio400 so Resultado
 * reads the matching outcome. Cancelar builds one cancellation per document from a fresh situation
 * query and sends it through EnviarEvento.
 */
#include "dfe/cte/cte_transmissao.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_envio.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/cte/messages.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/ws/descricoes.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

namespace dfe::cte {

namespace {
// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "ação", 6 bytes, counts 4.
std::size_t caracteres(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
} // namespace

// Members start in declaration order, so m_assinador exists before m_envEvento and m_inutilizacao
// bind to it; the voiding's folder callback keeps a reference to engine.
TTransmissaoCTe::TTransmissaoCTe(TCTeEngine& engine)
    : m_engine(engine), m_assinador(engine),
      m_situacao(engine.WebServices().Adaptador(), ws::k_modelo_cte, ws::DescricaoSituacaoCTe()),
      m_envio(engine.WebServices().Adaptador(), ws::k_modelo_cte, DescricaoLoteCTe(), engine.WebServices().Documentos()),
      m_retorno(engine.WebServices().Adaptador(), ws::k_modelo_cte, DescricaoLoteCTe(), engine.WebServices().Documentos(),
                ParametrosConsulta(engine.Configuracoes().WebServices())),
      m_recepcaoOS(engine.WebServices().Adaptador(), ws::k_modelo_cte, DescricaoLoteCTe(), DescricaoRecepcaoOS(),
                   engine.WebServices().Documentos()),
      m_envEvento(engine.WebServices().Adaptador(), Eventos, m_assinador),
      m_inutilizacao(engine.WebServices().Adaptador(), m_assinador,
                     [&engine](const std::string& cnpj) { return engine.CaminhoInutilizacao(cnpj, {}); }) {
  const auto& fuso = engine.Configuracoes().WebServices().TimeZoneConf();
  // The configured detection mode is cast into the XML layer's enum, so both enums must keep
  // matching values.
  Eventos.TimeZoneConf.ModoDeteccao = static_cast<xml::TModoFuso>(fuso.ModoDeteccao);
  Eventos.TimeZoneConf.TimeZoneStr = fuso.TimeZoneStr;
  Eventos.Gerador.Opcoes.RetirarAcentos = engine.Configuracoes().Geral().RetirarAcentos();
  LeiautesSituacaoCTe(m_situacao, engine);
  // An event about a loaded 4.00 CT-e is a 4.00 event whatever the setting;
  // one about an older document, or a key alone, follows the setting.
  m_envEvento.VersaoConfigurada = [this, &engine] {
    // Runs each time it is called, so it sees the events queued at that moment; e.g. a 3.0 setting
    // with an event on a loaded 4.00 CT-e gives 4.0.
    double versao = VersaoLeiauteCTe(engine);
    const auto& conhecimentos = engine.Conhecimentos();
    for (const auto& e : Eventos.Evento)
      for (std::size_t i = 0; i < conhecimentos.Count(); ++i)
        if (conhecimentos.Item(i).Chave() == e.InfEvento.chCTe &&
            VersaoLeiaute(conhecimentos.Item(i).CTe) == TVersaoCTe::ve400)
          versao = 4.0;
    return versao;
  };
  // Every user shares m_situacao, so each call replaces its key and answer.
  const TConsultarSituacao situacao = [this](const std::string& chave) {
    m_situacao.SetChave(chave);
    m_situacao.Processar();
    return m_situacao.RespostaServico;
  };
  m_consultar = situacao;
  m_retorno.ConsultarSituacao = situacao;
  m_recepcaoOS.ConsultarSituacao = situacao;
  m_envEvento.ConsultarSituacao = situacao;
}

bool TTransmissaoCTe::Enviar(const std::string& lote) {
  auto& documentos = m_engine.WebServices().Documentos();
  // The per-call state is reset first, so Resultado never mixes a previous sending's outcomes.
  documentos.LimparFalhaGravacao();
  m_envioOS = false;
  m_envio400 = false;
  m_resultados400.clear();
  m_chaves400.clear();
  // Each document element goes to the reception that takes it; one that no
  // service of this layout takes is refused before anything is sent.
  // A log hook that handles the error stops the exception, never the refusal.
  const auto recusar = [this](const std::string& texto) {
    m_engine.GerarErro(texto);
    return false;
  };
  const auto& conhecimentos = m_engine.Conhecimentos();
  std::size_t de400 = 0;
  // The layout is checked before the model, so 4.00 documents of any kind take the 4.00 path.
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i)
    if (VersaoLeiaute(conhecimentos.Item(i).CTe) == TVersaoCTe::ve400)
      ++de400;
  if (de400 > 0) {
    // A partial count is refused, e.g. 2 of 3 documents at 4.00 gives the mixed-layout message.
    if (de400 != conhecimentos.Count())
      return recusar(msg::k_leiautes_misturados);
    return Enviar400(lote);
  }
  std::size_t os = 0;
  // Model 57 and the CT-e OS are counted; any other model stops the sending at that document,
  // naming its model.
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i) {
    const TModeloCTe mod = conhecimentos.Item(i).CTe.ide.mod;
    if (mod == TModeloCTe::moCTeOS)
      ++os;
    else if (mod != TModeloCTe::moCTe)
      return recusar(msg::k_documento_sem_servico + NomeModeloCTe(mod));
  }
  // No CT-e OS: all documents are model 57 and go as one batch.
  if (os == 0)
    return EnviarLote(m_envio, m_retorno, documentos, m_engine.WebServices().Adaptador(),
                      DescricaoLoteCTe(), lote);
  if (os != conhecimentos.Count())
    return recusar(msg::k_documentos_misturados);
  // Only a lone CT-e OS passes; e.g. two give the limit message followed by 2.
  if (os > 1)
    return recusar(msg::k_max_documentos_os + std::to_string(os));
  // The flag is set before sending, so Resultado reads the OS reception even if the sending
  // raises.
  m_envioOS = true;
  return EnviarSincrono(m_recepcaoOS, documentos, m_engine.WebServices().Adaptador(), DescricaoLoteCTe(),
                        lote);
}

bool TTransmissaoCTe::Enviar400(const std::string& lote) {
  auto& documentos = m_engine.WebServices().Documentos();
  auto& adaptador = m_engine.WebServices().Adaptador();
  const std::size_t n = documentos.Quantidade();
  // An empty collection or one over the batch limit is reported before any signing.
  if (n == 0)
    m_engine.GerarErro(msg::k_nenhum_documento);
  if (n > DescricaoLoteCTe().LimiteDocumentos)
    m_engine.GerarErro(msg::k_max_documentos + std::to_string(n));
  // Every document is signed and validated before the first request: an
  // invalid one stops the sending before anything leaves.
  documentos.AssinarEValidar();
  m_envio400 = true;
  bool algum = false;
  std::string primeira_falha;
  for (std::size_t i = 0; i < n; ++i) {
    // The synchronous description follows each document's kind.
    const TDescricaoSincrona& descricao =
        DescricaoRecepcao400(TipoDocumentoCTe(m_engine.Conhecimentos().Item(i).CTe));
    // Each document gets its own reception over a one-document view of the collection at index i.
    TDocumentoDoLote documento(documentos, i);
    TRecepcaoSincronaDFe envio(adaptador, ws::k_modelo_cte, DescricaoLoteCTe(), descricao, documento);
    envio.ConsultarSituacao = m_consultar;
    // The key is listed before the sending, so a document whose sending raises still has its key
    // in Chaves400.
    m_chaves400.push_back(documentos.Chave(i));
    try {
      // The call comes first in the expression, so every document is sent even after one is
      // confirmed.
      algum = EnviarSincrono(envio, documento, adaptador, DescricaoLoteCTe(), lote) || algum;
      m_resultados400.push_back(ResultadoSincrono(envio));
    } catch (const EResultadoDesconhecido&) {
      // An unknown outcome is recorded, then rethrown, ending the sending there.
      m_resultados400.push_back(ResultadoSincrono(envio));
      throw;
    } catch (const EDFeException& e) {
      // Any other failure is recorded with the first message kept; the loop goes on only when the
      // request actually left.
      m_resultados400.push_back(ResultadoSincrono(envio));
      if (primeira_falha.empty())
        primeira_falha = e.what();
      // A document not sent at all (no address, a message it cannot take)
      // stops here: the following ones would meet the same.
      if (!envio.RequisicaoEnviada())
        throw;
    }
  }
  // None authorized: the first document not confirmed tells the refusal.
  if (!algum) {
    // Resultado stops at the first code other than 100 or 150, so the rejection carries that
    // document's code and reason with the first failure's text.
    const TResultadoEnvio r = Resultado();
    ws::GerarRejeicao(adaptador, r.cStat, r.xMotivo, primeira_falha);
  }
  return true;
}

TResultadoEnvio TTransmissaoCTe::Resultado() const {
  TResultadoEnvio r;
  if (m_envio400) {
    // Keeps the first result not 100 or 150, else the last: 100, 204, 100 gives 204; 100, 150
    // gives 150.
    for (const auto& cada : m_resultados400) {
      r = cada;
      if (cada.cStat != 100 && cada.cStat != 150)
        break;
    }
  } else {
    r = m_envioOS ? ResultadoSincrono(m_recepcaoOS) : ResultadoLote(m_envio, m_retorno);
  }
  // A save failure in the collection is added to the outcome's own, separated by CRLF.
  const std::string& colecao = m_engine.WebServices().Documentos().FalhaGravacao();
  if (!colecao.empty())
    r.FalhaGravacao += (r.FalhaGravacao.empty() ? "" : "\r\n") + colecao;
  return r;
}

bool TTransmissaoCTe::EnviarEvento(std::int64_t idLote) {
  auto& ws = m_engine.WebServices();
  // Runs the engine's situation query for a key, raising its Mensagem on failure and returning the
  // protocol found.
  auto consultar = [&ws](const std::string& chave) {
    ws.Consulta.SetChave(chave);
    if (!ws.Consulta.Processar()) throw EDFeException(ws.Consulta.Mensagem);
    return ws.Consulta.Protocolo;
  };
  std::vector<TDocumentoEvento> documentos;
  const auto& conhecimentos = m_engine.Conhecimentos();
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i) {
    const auto& c = conhecimentos.Item(i);
    // Each loaded document gives its key, emitter CNPJ and authorization protocol for completing
    // the events.
    documentos.push_back({c.Chave(), c.CTe.emit.CNPJ, c.CTe.procCTe.nProt});
  }
  return cte::EnviarEvento(m_envEvento, Eventos, ws.Adaptador(), documentos, consultar, idLote);
}

bool TTransmissaoCTe::Cancelar(const std::string& justificativa, std::int64_t idLote) {
  const auto& conhecimentos = m_engine.Conhecimentos();
  // An empty collection is reported before any query.
  if (conhecimentos.Count() == 0) m_engine.GerarErro(msg::k_nenhum_cte_informado);
  auto& consulta = m_engine.WebServices().Consulta;
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i) {
    const auto& doc = conhecimentos.Item(i);
    consulta.SetChave(doc.Chave());
    if (!consulta.Processar()) throw std::runtime_error(consulta.Mensagem);
    // The queue is cleared for each document, so each cancellation is sent alone, every one with
    // the same idLote.
    Eventos.Evento.clear();
    TInfEvento& e = Eventos.Add().InfEvento;
    e.CNPJ = doc.CTe.emit.CNPJ;
    // The receiving body is the state taken from the queried key.
    e.cOrgao = ExtrairUFChaveAcesso(consulta.Chave());
    e.dhEvento = util::Now();
    e.tpEvento = TTipoEvento::teCancelamento;
    e.chCTe = consulta.Chave();
    // The protocol comes from the situation query, not from the loaded document.
    e.detEvento.nProt = consulta.Protocolo;
    e.detEvento.xJust = justificativa;
    EnviarEvento(idLote);
  }
  return true;
}

bool TTransmissaoCTe::Inutilizar(const std::string& cnpj, const std::string& justificativa, int ano, int serie,
                                 int inicial, int final_) {
  // Nothing is sent: the authority has no voiding service for 4.00.
  if (m_engine.Configuracoes().Geral().VersaoDF() == TVersaoCTe::ve400)
    throw ECTeException(msg::k_inutilizacao_400);
  // The CNPJ is reduced to upper-case alphanumerics before checking, so punctuation in the input
  // is ignored.
  const std::string digitos = util::alfanumericos_maiusculos(cnpj);
  if (!CNPJValido(digitos)) throw ECTeException(msg::k_cnpj + digitos + msg::k_invalido);
  const std::string just = util::trim(justificativa);
  if (just.empty()) m_engine.GerarErro(msg::k_justificativa_vazia);
  // The minimum counts characters, not bytes: 14 accented characters taking 17 bytes are still too
  // short.
  if (caracteres(just) < 15) m_engine.GerarErro(msg::k_justificativa_curta);
  TCTeInutilizacao& i = m_inutilizacao;
  i.CNPJ = digitos;
  // The model is always 57 here, whatever was set before.
  i.Modelo = 57;
  i.Serie = serie;
  i.Ano = ano;
  i.NumeroInicial = inicial;
  i.NumeroFinal = final_;
  i.Justificativa = just;
  // A false result becomes a rejection carrying the voiding's cStat and xMotivo.
  if (!i.Processar()) ws::GerarRejeicao(m_engine.WebServices().Adaptador(), i.cStat, i.xMotivo);
  return true;
}

} // namespace dfe::cte
