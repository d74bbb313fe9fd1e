/*
 * Runs the MDF-e engine's transmissions by wiring the reception, batch return, synchronous
 * reception, event and not-closed query services to the engine's adapter and manifests. Each
 * Enviar picks the reception from Geral.ModoEnvio. The batch return, the synchronous reception and
 * the event service share one situation-query closure, so all three read a registered outcome
 * through m_situacao. Resultado must follow Enviar, because it reads m_envioSinc and the service
 * state that call left behind.
 */
#include "dfe/mdfe/mdfe_transmissao.hpp"

#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_envio.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/messages.hpp"
#include "dfe/mdfe/messages.hpp"

namespace dfe::mdfe {

namespace {
// retEnviMDFe cStat of a batch reception that SEFAZ switched off.
constexpr int k_lote_desativado = 996;
} // namespace

// Members are built in declaration order, and Eventos and m_assinador come before m_envEvento, so
// both already exist when m_envEvento is given references to them.
TTransmissaoMDFe::TTransmissaoMDFe(TMDFeEngine& engine)
    : m_engine(engine), m_assinador(engine),
      m_situacao(engine.WebServices().Adaptador(), ws::k_modelo_mdfe, ws::DescricaoSituacaoMDFe()),
      m_envio(engine.WebServices().Adaptador(), ws::k_modelo_mdfe, DescricaoLoteMDFe(), engine.WebServices().Documentos()),
      m_retorno(engine.WebServices().Adaptador(), ws::k_modelo_mdfe, DescricaoLoteMDFe(), engine.WebServices().Documentos(),
                ParametrosConsulta(engine.Configuracoes().WebServices())),
      m_recepcaoSinc(engine.WebServices().Adaptador(), ws::k_modelo_mdfe, DescricaoLoteMDFe(), DescricaoRecepcaoSinc(),
                     engine.WebServices().Documentos()),
      m_envEvento(engine.WebServices().Adaptador(), Eventos, m_assinador),
      m_naoEnc(engine.WebServices().Adaptador()) {
  // Time-zone and accent settings are copied into Eventos once, here, when the object is built.
  const auto& fuso = engine.Configuracoes().WebServices().TimeZoneConf();
  Eventos.TimeZoneConf.ModoDeteccao = static_cast<xml::TModoFuso>(fuso.ModoDeteccao);
  Eventos.TimeZoneConf.TimeZoneStr = fuso.TimeZoneStr;
  Eventos.Gerador.Opcoes.RetirarAcentos = engine.Configuracoes().Geral().RetirarAcentos();
  // The closure captures this, so it is valid only while this object lives; each call sets the
  // key, runs the query and returns the raw answer.
  const TConsultarSituacao situacao = [this](const std::string& chave) {
    m_situacao.SetChave(chave);
    m_situacao.Processar();
    return m_situacao.RespostaServico;
  };
  m_retorno.ConsultarSituacao = situacao;
  m_recepcaoSinc.ConsultarSituacao = situacao;
  m_envEvento.ConsultarSituacao = situacao;
}

bool TTransmissaoMDFe::Enviar(const std::string& lote) {
  auto& documentos = m_engine.WebServices().Documentos();
  auto& adaptador = m_engine.WebServices().Adaptador();
  // Clearing the earlier write failures first means Resultado reports only the failures from this
  // send.
  documentos.LimparFalhaGravacao();
  // Stored so that Resultado later reads the same service this call used.
  m_envioSinc = m_engine.Configuracoes().Geral().ModoEnvio() == TModoEnvioMDFe::meSincrono;
  if (m_envioSinc)
    return EnviarSincrono(m_recepcaoSinc, documentos, adaptador, DescricaoLoteMDFe(), lote);
  try {
    return EnviarLote(m_envio, m_retorno, documentos, adaptador, DescricaoLoteMDFe(), lote);
  } catch (const ERejeicaoSefaz& recusa) {
    // SEFAZ switched the batch reception off: say what to do instead.
    if (recusa.CStat != k_lote_desativado)
      throw;
    // The text is the fixed hint, CRLF, then "996 - <xMotivo>" taken from the batch reception's
    // own answer.
    const std::string texto = std::string(msg::k_lote_desativado) + "\r\n" +
                              std::to_string(m_envio.Retorno.cStat) + " - " + m_envio.Retorno.xMotivo;
    adaptador.EmitirLog(std::string(dfe::msg::k_prefixo_erro_log) + texto);
    throw ERecepcaoLoteDesativada(texto);
  }
}

// Failures from the document collection are appended, with CRLF only when both parts have text;
// for example "A" plus "B" gives "A\r\nB", and "" plus "B" gives "B".
TResultadoEnvio TTransmissaoMDFe::Resultado() const {
  TResultadoEnvio r = m_envioSinc ? ResultadoSincrono(m_recepcaoSinc) : ResultadoLote(m_envio, m_retorno);
  const std::string& colecao = m_engine.WebServices().Documentos().FalhaGravacao();
  if (!colecao.empty())
    r.FalhaGravacao += (r.FalhaGravacao.empty() ? "" : "\r\n") + colecao;
  return r;
}

// Events look up protocols through the engine's Consulta, which holds the manifests, and not
// through m_situacao; a failed query throws with its Mensagem.
bool TTransmissaoMDFe::EnviarEvento(std::int64_t idLote) {
  auto& ws = m_engine.WebServices();
  auto consultar = [&ws](const std::string& chave) {
    ws.Consulta.SetChave(chave);
    if (!ws.Consulta.Processar()) throw EDFeException(ws.Consulta.Mensagem);
    return ws.Consulta.Protocolo;
  };
  return mdfe::EnviarEvento(m_envEvento, Eventos, ws.Adaptador(), {}, consultar, idLote);
}

bool TTransmissaoMDFe::ConsultarNaoEncerrados(const std::string& cnpj_cpf) {
  m_naoEnc.CNPJCPF = cnpj_cpf;
  // Any result that reaches the end returns true; a failed Processar hands the service's Mensagem
  // to the engine's GerarErro.
  if (!m_naoEnc.Processar()) m_engine.GerarErro(m_naoEnc.Mensagem);
  return true;
}

} // namespace dfe::mdfe
