/*
 * Runs one web-service exchange for the query and submission classes, which fill in the virtual
 * hooks. Processar drives the fixed order: clear state, resolve URL, service and action, build the
 * message and SOAP envelope, open the certificate, save the request, transmit, parse, record
 * metrics, log and save the answer. Every failure leaves through GerarErro, which reports to the
 * engine and then throws. m_prefixo and m_numero_arquivos tie the request and answer files of a
 * call together, and m_enviado tells Processar whether the request may have left.
 */
#include "dfe/ws/dfe_web_service.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/metricas.hpp"
#include "dfe/ws/soap.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"
#include "util/text_search.hpp"

#include <cstdio>

namespace dfe::ws {

namespace {

// The log prefix of a failure, as the engines' GerarErro writes it.
constexpr std::string_view k_prefixo_erro = "ERRO: ";

// A raw answer as it goes into a message: text, bounded.
std::string texto_da_resposta(std::string_view resposta) {
  // Answers longer than 64 KiB are cut before conversion, so an error message stays bounded.
  // substr leaves shorter answers whole.
  constexpr std::size_t k_limite = 64 * 1024;
  return util::to_utf8(resposta.substr(0, k_limite));
}

std::string formatar_data(util::TDateTime valor, const char* formato) {
  const auto p = util::DecodeDateTime(valor);
  char buf[64];
  // Only the first character of the format is looked at: 'd' gives the dd/mm/yyyy form and
  // anything else gives the 14-digit timestamp. %02d pads a day of 5 to "05".
  if (formato[0] == 'd') {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
  } else {
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  }
  return buf;
}

} // namespace

// The text shown is mensagem, or xMotivo when mensagem is empty. A cStat of 0 goes to the engine's
// GerarErro. Otherwise the error is logged with the "ERRO: " prefix, and only when the engine's
// log hook does not take it is ERejeicaoSefaz thrown.
void GerarRejeicao(IEngineWebService& engine, int cStat, const std::string& xMotivo,
                   const std::string& mensagem) {
  const std::string& texto = mensagem.empty() ? xMotivo : mensagem;
  if (cStat == 0) {
    engine.GerarErro(texto);
    return;
  }
  if (engine.EmitirLog(std::string(k_prefixo_erro) + texto))
    return;
  throw ERejeicaoSefaz(cStat, xMotivo, texto);
}

TDFeWebService::TDFeWebService(IEngineWebService& engine, const TModeloWS& modelo)
    : PrefixoSoap(k_prefixo_soap), AtributosEnvelope(k_atributos_envelope),
      ElementoCabecalho(modelo.ElementoCabecalho), ElementoCorpo(modelo.ElementoCorpo),
      m_engine(engine), m_modelo(modelo) {}

bool TDFeWebService::Processar() {
  RegistrarLog(std::string(msg::k_inicio) + NomeClasse());
  // This call is outside the try, so a failure here propagates without EncerrarServico.
  PrepararServico();
  try {
    DefinirDadosMsg();
    MontarEnvelopeSoap();
    // A request that cannot leave (no certificate, or not this emitter's)
    // leaves nothing behind: no exchange file, no emitter folder.
    try {
      m_engine.AbrirCertificado();
    } catch (const std::exception& e) {
      // A certificate failure throws before GuardarEnvio, so no exchange file is written.
      GerarErro(MensagemDeErro(), e.what());
    }
    GuardarEnvio();
    bool sucesso = false;
    try {
      Transmitir();
      try {
        sucesso = TratarResposta();
      } catch (...) {
        // A parse failure still records the exchange, falling back to the raw HTTP answer when no
        // service answer was extracted.
        RegistrarTroca(ServicoDasMetricas(), RespostaServico.empty() ? RetornoHttp : RespostaServico);
        throw;
      }
      RegistrarTroca(ServicoDasMetricas(), RespostaServico);
      RegistrarLog(MensagemDeLog());
      try {
        GuardarResposta();
      } catch (const std::exception& e) {
        // With AdiaFalhaGravacao, a save failure only lands in FalhaGravacao and the parsed result
        // stands. Otherwise it becomes a call failure below.
        if (!AdiaFalhaGravacao())
          throw;
        AnotarFalhaGravacao(e.what());
      }
    } catch (const std::exception& e) {
      // A state-changing request that may have reached the authority has
      // an unknown outcome: the caller finds it by a query, not by resending.
      std::string causa = e.what();
      // m_enviado is set just before the send, so a transport or parse failure of a non-idempotent
      // request is reported as an unknown outcome.
      if (m_enviado && !RequisicaoIdempotente()) {
        causa += "\r\n" + std::string(msg::k_resultado_desconhecido);
        if (const std::string chaves = ChavesDoPedido(); !chaves.empty())
          causa += std::string(msg::k_chaves_pedido) + chaves;
      }
      // GerarErro throws, so this path reaches EncerrarServico through the outer catch. Each path
      // after PrepararServico therefore calls it exactly once.
      GerarErro(MensagemDeErro(), causa);
    }
    EncerrarServico();
    return sucesso;
  } catch (...) {
    EncerrarServico();
    throw;
  }
}

std::string TDFeWebService::ServicoDasMetricas() const {
  // Services shared by the models ("RecepcaoEvento") take the model's name
  // in front, so that CT-e and MDF-e events count apart.
  const std::string modelo = m_engine.NomeModeloDFe();
  // rfind at position 0 is a prefix test. With model "CTe", "RecepcaoEvento" becomes
  // "CTeRecepcaoEvento", while "CTeStatusServico" stays as it is.
  return Layout.rfind(modelo, 0) == 0 ? Layout : modelo + Layout;
}

void TDFeWebService::RegistrarLog(const std::string& texto) {
  // Empty text is skipped, so the base MensagemDeLog and MensagemDeErro add nothing.
  if (!texto.empty())
    m_engine.EmitirLog(texto);
}

void TDFeWebService::GerarErro(const std::string& mensagem, const std::string& causa) {
  m_engine.GerarErro(mensagem, causa);
  // An engine whose log hook took the error returns; the call still fails.
  throw EDFeException(causa.empty() ? mensagem : mensagem + "\r\n" + causa);
}

// Limpar comes first so that nothing from a previous call leaks into this one. DefinirURL runs
// before DefinirServicoEAction because it may already fill Servico and SoapAction from the table.
// A SoapAction of "*" passes the non-empty check but is sent empty.
void TDFeWebService::PrepararServico() {
  Limpar();
  ElementoCabecalho = m_modelo.SemCabecalhoDesde400 && m_engine.VersaoDF() >= 4.0
                          ? std::string_view()
                          : m_modelo.ElementoCabecalho;
  DefinirURL();
  if (URL.empty())
    GerarErro(std::string(msg::k_url_nao_definida) + NomeClasse());
  DefinirServicoEAction();
  if (Servico.empty())
    GerarErro(std::string(msg::k_servico_nao_definido) + NomeClasse());
  if (SoapAction.empty())
    GerarErro(std::string(msg::k_soapaction_nao_definido) + NomeClasse());
  if (SoapAction == "*")
    SoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
  // The three base hooks below only raise "not implemented", so each concrete service overrides
  // them.
  GerarErro("DefinirServicoEAction" + std::string(msg::k_nao_implementado) + NomeClasse());
}

void TDFeWebService::DefinirDadosMsg() {
  GerarErro("DefinirDadosMsg" + std::string(msg::k_nao_implementado) + NomeClasse());
}

bool TDFeWebService::TratarResposta() {
  GerarErro("TratarResposta" + std::string(msg::k_nao_implementado) + NomeClasse());
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
  // VersaoDados is normally already set by DefinirURL. A second table lookup happens only when
  // that left it empty.
  if (VersaoDados.empty()) {
    const auto r = m_engine.BuscarServico(ModeloServico(), UFServico(), AmbienteServico(), Layout,
                                          VersaoServico());
    VersaoDados = FormatarVersao(r.Versao);
  }
  return "<versaoDados>" + VersaoDados + "</versaoDados>";
}

std::string TDFeWebService::ModeloServico() const {
  return m_engine.NomeModeloDFe();
}
std::string TDFeWebService::UFServico() const {
  const std::string contingencia = m_engine.UFContingencia();
  // A contingency UF, when set, replaces the emitter's UF in the lookup.
  return contingencia.empty() ? m_engine.UF() : contingencia;
}
AmbienteTabela TDFeWebService::AmbienteServico() const {
  return m_engine.Ambiente();
}

void TDFeWebService::DefinirURL() {
  const auto r = m_engine.BuscarServico(ModeloServico(), UFServico(), AmbienteServico(), Layout,
                                        VersaoServico());
  URL = r.URL;
  m_versao = r.Versao;
  VersaoDados = FormatarVersao(r.Versao);
  if (m_modelo.ServicoDaTabela) {
    Servico = r.Servico;
    SoapAction = r.SoapAction;
  }
}

void TDFeWebService::MontarEnvelopeSoap() {
  TPartesEnvelope partes;
  partes.ElementoCabecalho = ElementoCabecalho;
  partes.ElementoCorpo = ElementoCorpo;
  partes.Servico = Servico;
  // Without a header element, the cUF and versaoDados text is not built at all.
  const std::string cabecalho = ElementoCabecalho.empty() ? std::string() : CabecalhoSoap();
  partes.Cabecalho = cabecalho;
  partes.DadosMsg = DadosMsg;
  Envelope = dfe::ws::MontarEnvelopeSoap(partes);
}

std::string TDFeWebService::CabecalhoSoap() {
  return ElementoUFSoap() + GerarVersaoDadosSoap();
}

std::string TDFeWebService::ElementoUFSoap() {
  // m_uf_cabecalho overrides the engine's UF code, and Limpar clears it, so the override lasts one
  // call.
  return "<cUF>" + (m_uf_cabecalho.empty() ? std::to_string(m_engine.UFCodigo()) : m_uf_cabecalho) +
         "</cUF>";
}

std::string TDFeWebService::PrefixoArquivo() {
  return formatar_data(util::Now(), "yyyymmddhhnnss");
}

void TDFeWebService::GuardarEnvio() {
  // The prefix is taken even when nothing is saved, so GuardarResposta can reuse it.
  // SalvarArquivoTroca returns the number it used, and the envelope and answer files try that
  // number first.
  m_prefixo = PrefixoArquivo();
  m_numero_arquivos = 1;
  if (SufixoEnvio.empty())
    return;
  // Calls in the same second share the prefix: a taken name gets "-2", "-3"
  // ..., and the call's other files try the number its request took first.
  if (m_engine.SalvarRequisicoes()) {
    const bool assinado = util::contains_ci(DadosMsg, "<signature");
    m_numero_arquivos = m_engine.SalvarArquivoTroca(m_prefixo + "-" + SufixoEnvio + ".xml", DadosMsg, assinado, 1);
  }
  if (m_engine.SalvarEnvelopes())
    m_numero_arquivos =
        m_engine.SalvarArquivoTroca(m_prefixo + "-" + SufixoEnvio + "-soap.xml", Envelope, false, m_numero_arquivos);
}

void TDFeWebService::GuardarResposta() {
  if (SufixoResposta.empty())
    return;
  // The prefix is built here only when GuardarEnvio did not set one during this call.
  if (m_prefixo.empty()) {
    m_prefixo = PrefixoArquivo();
    m_numero_arquivos = 1;
  }
  if (m_engine.SalvarRequisicoes()) {
    m_engine.SalvarArquivoTroca(m_prefixo + "-" + SufixoResposta + ".xml", RespostaServico, true, m_numero_arquivos);
  }
  if (m_engine.SalvarEnvelopes()) {
    m_engine.SalvarArquivoTroca(m_prefixo + "-" + SufixoResposta + "-soap.xml", RetornoHttp, true,
                                m_numero_arquivos);
  }
}

void TDFeWebService::Transmitir() {
  RespostaServico.clear();
  RetornoHttp.clear();
  // The expiry check runs only when the engine asks for it, and it compares the current time
  // against the certificate's end date.
  if (m_engine.VerificarValidadeCertificado()) {
    const util::TDateTime vencimento = m_engine.VencimentoCertificado();
    if (util::Now() > vencimento) {
      throw EDFeException(std::string(msg::k_certificado_expirado) +
                          formatar_data(vencimento, "dd/mm/yyyy"));
    }
  }
  const bool conteudo_xml =
      TipoConteudo.empty() || util::fold_case(TipoConteudo).find("xml") != std::string::npos;
  // Unsigned XML, or content with no type given, is converted to UTF-8. Signed envelopes are sent
  // unchanged.
  if (conteudo_xml && !util::contains_ci(Envelope, "<signature")) {
    Envelope = ParaEnvioUTF8(Envelope);
  }
  m_enviado = true;
  try {
    // Idempotent requests go through EnviarRequisicao and all others through
    // EnviarRequisicaoUnica.
    RetornoHttp = RequisicaoIdempotente()
                      ? m_engine.EnviarRequisicao(Envelope, URL, TipoConteudo, SoapAction)
                      : m_engine.EnviarRequisicaoUnica(Envelope, URL, TipoConteudo, SoapAction);
  } catch (...) {
    // Transport failures are counted in the metrics before the exception goes on to Processar.
    RegistrarFalhaTransporte(ServicoDasMetricas());
    throw;
  }
}

void TDFeWebService::EncerrarServico() {}

// ExigirLeitura and ExigirResposta are helpers for TratarResposta. Both throw with the bounded
// answer text so the caller sees what arrived.
void TDFeWebService::ExigirLeitura(bool lido) {
  if (!lido)
    throw EDFeException(std::string(msg::k_resposta_invalida) + texto_da_resposta(RespostaServico));
}

void TDFeWebService::ExigirResposta() {
  if (!RespostaServico.empty())
    return;
  std::string texto(msg::k_erro_obter_resposta);
  if (!RetornoHttp.empty())
    texto += "\r\n" + texto_da_resposta(RetornoHttp);
  throw EDFeException(texto);
}

std::string TDFeWebService::NamespaceWsdl() const {
  return m_engine.NamespaceDFe() + "/wsdl/";
}

std::string TDFeWebService::MensagemDeLog() {
  return {};
}
std::string TDFeWebService::MensagemDeErro() {
  return {};
}

void TDFeWebService::AnotarFalhaGravacao(const std::string& texto) {
  // Successive save failures are joined with CRLF.
  if (!FalhaGravacao.empty())
    FalhaGravacao += "\r\n";
  FalhaGravacao += texto;
}

// URL, Servico, SoapAction and VersaoDados are not reset here, because PrepararServico sets them
// again on each call.
void TDFeWebService::Limpar() {
  FalhaGravacao.clear();
  DadosMsg.clear();
  Envelope.clear();
  RetornoHttp.clear();
  RespostaServico.clear();
  m_prefixo.clear();
  m_uf_cabecalho.clear();
  m_enviado = false;
}

} // namespace dfe::ws
