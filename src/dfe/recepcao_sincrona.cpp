/*
 * Sends one signed document per call to a synchronous reception described by a TDescricaoSincrona
 * row, overriding steps of the batch reception. DefinirURL and DefinirServicoEAction choose the
 * address and the table's service and action. DefinirDadosMsg extracts the document element, and
 * MontarEnvelopeSoap compresses it when the row asks. TratarResposta reads ret<Documento>,
 * recovers a duplicate and applies the protocol to the matching document. EnviarSincrono wraps one
 * such call with the limit checks and turns an unanswered request into EResultadoDesconhecido.
 */
#include "dfe/recepcao_sincrona.hpp"

#include "dfe/evento_dfe.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/tabela_servicos.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/gzip_base64.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace dfe {

TRecepcaoSincronaDFe::TRecepcaoSincronaDFe(ws::IEngineWebService& engine,
                                           const ws::TModeloWS& modelo,
                                           const TDescricaoLote& descricao,
                                           const TDescricaoSincrona& sincrona,
                                           IDocumentosLote& documentos)
    : TRecepcaoDFe(engine, modelo, descricao, documentos), m_sincrona(sincrona) {
  // The row's service key stem replaces the batch layout for the table lookups.
  Layout = m_sincrona.Layout;
}

void TRecepcaoSincronaDFe::Limpar() {
  // The base fields are cleared first, then every answer and outcome field, so nothing from a
  // previous call is carried over.
  TRecepcaoDFe::Limpar();
  versao.clear();
  tpAmb = 0;
  cUF = 0;
  verAplic.clear();
  cStatRetorno = 0;
  xMotivoRetorno.clear();
  Protocolo = TProtDFe{};
  cStat = 0;
  xMotivo.clear();
  Recuperado = false;
}

void TRecepcaoSincronaDFe::PrepararServico() {
  TRecepcaoDFe::PrepararServico();
  // Cleared after the base has set it, which makes MontarEnvelopeSoap leave out the SOAP header.
  if (m_sincrona.SemCabecalho)
    ElementoCabecalho.clear();
}

double TRecepcaoSincronaDFe::VersaoServico() const {
  // A row with its own version asks the table under that version, e.g. 4.00, whatever the engine
  // uses.
  return m_sincrona.Versao > 0 ? m_sincrona.Versao : TRecepcaoDFe::VersaoServico();
}

std::string TRecepcaoSincronaDFe::UFServico() const {
  // With no document loaded, the base rule applies even to a kind without SVC contingency.
  if (!m_sincrona.SemContingenciaSVC || m_documentos.Quantidade() == 0)
    return TRecepcaoDFe::UFServico();
  const std::string uf = SiglaUF(m_documentos.cUF(0));
  // A cUF with no known state falls back to the engine's UF.
  return uf.empty() ? m_engine.UF() : uf;
}

void TRecepcaoSincronaDFe::DefinirURL() {
  TRecepcaoDFe::DefinirURL();
  // Cleared on every call so that a table answer from a previous call is never reused.
  m_servico_tabela.clear();
  m_acao_tabela.clear();
  if (m_sincrona.Versao <= 0)
    return;
  // A table that has the service only under an older version would send the
  // document to a service of another layout.
  if (m_versao + 0.0001 < m_sincrona.Versao)
    GerarErro(std::string(m_sincrona.MensagemSemVersao) + std::string(m_sincrona.Layout) + "_" +
              ws::FormatarVersao(m_sincrona.Versao));
  const auto r = m_engine.BuscarServico(ModeloServico(), UFServico(), AmbienteServico(), Layout,
                                        VersaoServico());
  m_servico_tabela = r.Servico;
  m_acao_tabela = r.SoapAction;
}

void TRecepcaoSincronaDFe::DefinirServicoEAction() {
  // The table's values are used only as a complete pair. Otherwise both come from the row: the
  // WSDL namespace followed by the service name, and that followed by the action, such as
  // "/cteRecepcaoOS".
  if (!m_servico_tabela.empty() && !m_acao_tabela.empty()) {
    Servico = m_servico_tabela;
    SoapAction = m_acao_tabela;
    return;
  }
  Servico = NamespaceWsdl() + std::string(m_sincrona.Servico);
  SoapAction = Servico + std::string(m_sincrona.Acao);
}

void TRecepcaoSincronaDFe::DefinirDadosMsg() {
  if (m_documentos.Quantidade() != 1)
    GerarErro(std::string(m_sincrona.MensagemLimite) + std::to_string(m_documentos.Quantidade()));
  std::string dados =
      ElementoDoDocumento(m_documentos.XmlAssinado(0), m_sincrona.ElementoDocumento);
  if (dados.empty())
    GerarErro(std::string(m_sincrona.MensagemSemElemento) +
              std::string(m_sincrona.ElementoDocumento));
  // The limit is in bytes, but the message reports whole Kbytes: 1,500,000 bytes reads as 1464
  // Kbytes.
  if (dados.size() > m_descricao.LimiteTamanho)
    GerarErro(std::string(m_descricao.MensagemTamanho) + std::to_string(dados.size() / 1024) +
              " Kbytes");
  DadosMsg = std::move(dados);
}

void TRecepcaoSincronaDFe::MontarEnvelopeSoap() {
  if (!m_sincrona.Compactado) {
    TRecepcaoDFe::MontarEnvelopeSoap();
    return;
  }
  const std::string compactado = util::gzip_base64_encode(DadosMsg);
  ws::TPartesEnvelope partes;
  partes.ElementoCabecalho = ElementoCabecalho;
  partes.ElementoCorpo = ElementoCorpo;
  partes.Servico = Servico;
  // The header is built only when PrepararServico left a header element.
  const std::string cabecalho = ElementoCabecalho.empty() ? std::string() : CabecalhoSoap();
  partes.Cabecalho = cabecalho;
  partes.DadosMsg = compactado;
  Envelope = ws::MontarEnvelopeSoap(partes);
}

void TRecepcaoSincronaDFe::LerRetorno() {
  const xml::TLeitor l(RespostaServico);
  const xml::TNo r = l.Procurar(std::string(m_sincrona.ElementoRetorno));
  // Without the return element, every answer field keeps its current value.
  if (!r)
    return;
  versao = l.Atributo(r, "versao");
  tpAmb = l.LerInt(r, "tpAmb");
  cUF = l.LerInt(r, "cUF");
  verAplic = l.LerStr(r, "verAplic");
  cStatRetorno = l.LerInt(r, "cStat");
  xMotivoRetorno = l.LerStr(r, "xMotivo");
  // The protocol element is "prot" followed by the description's model; its raw text goes along
  // with the parsed node.
  const std::string elemento = "prot" + std::string(m_descricao.Modelo);
  const xml::TNo prot = l.Filho(r, elemento);
  if (!prot)
    return;
  const auto textos = ElementosXml(RespostaServico, elemento);
  Protocolo = LerProtocolo(l, prot, m_descricao.Modelo,
                           textos.empty() ? std::string() : std::string(textos.front()));
}

bool TRecepcaoSincronaDFe::TratarResposta() {
  RespostaServico = ws::ExtrairResultado(RetornoHttp, m_sincrona.Resultados);
  ExigirResposta();
  LerRetorno();
  // The protocol's status wins over the answer's: answer 104 with protocol 100 gives cStat 100,
  // while answer 225 without a protocol gives 225 and returns false.
  const bool com_protocolo = Protocolo.cStat > 0;
  cStat = com_protocolo ? Protocolo.cStat : cStatRetorno;
  xMotivo = com_protocolo ? Protocolo.xMotivo : xMotivoRetorno;
  Mensagem = xMotivo;
  if (!com_protocolo)
    return false;
  // Only the document whose key equals the protocol's key digits receives it; when none matches,
  // the call returns false.
  const std::string chave = util::caracteres_chave(Protocolo.chDFe);
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
    if (m_documentos.Chave(i) != chave)
      continue;
    // The digest is compared only when the engine asks for it and the protocol carries one.
    if (m_engine.ValidarDigest() && !Protocolo.digVal.empty() &&
        Protocolo.digVal != m_documentos.DigestValue(i))
      m_engine.ErroDoModelo(std::string(ws::msg::k_digest_documento) + chave +
                            std::string(ws::msg::k_nao_confere));
    TProtDFe protocolo = Protocolo;
    if (auto registrado = RecuperarDuplicidade(ConsultarSituacao, m_engine, m_descricao,
                                               m_documentos, i, Protocolo)) {
      // The recovered protocol answers in place of the duplicate rejection.
      protocolo = std::move(*registrado);
      Protocolo = protocolo;
      cStat = protocolo.cStat;
      xMotivo = protocolo.xMotivo;
      Mensagem = xMotivo;
      Recuperado = true;
    }
    const auto& codigos = m_descricao.CodigosProc;
    // The protocol is applied only for the description's processed codes; any other status is
    // passed with aplicar false.
    const bool aplicar =
        std::find(codigos.begin(), codigos.end(), protocolo.cStat) != codigos.end();
    m_documentos.AplicarProtocolo(i, protocolo, aplicar, VersaoDados);
    // The outcome is the collection's own judgement of the document after the protocol.
    return m_documentos.Confirmado(i);
  }
  return false;
}

std::string TRecepcaoSincronaDFe::MensagemDeLog() {
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\nUF: {} \r\nProtocolo: {} \r\n",
      versao, tpAmb, verAplic, cStatRetorno, xMotivoRetorno, ws::UFParaSigla(cUF), Protocolo.nProt);
}

bool EnviarSincrono(TRecepcaoSincronaDFe& envio, IDocumentosLote& documentos,
                    ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                    const std::string& lote) {
  const std::size_t n = documentos.Quantidade();
  if (n == 0)
    engine.GerarErro(std::string(descricao.MensagemVazio));
  // Both checks come before signing and sending.
  if (n > descricao.LimiteDocumentos)
    engine.GerarErro(std::string(descricao.MensagemLimite) + std::to_string(n));
  documentos.AssinarEValidar();
  envio.Lote = lote;
  bool autorizado = false;
  try {
    autorizado = envio.Processar();
  } catch (const EDFeException& e) {
    // Written but unanswered: the document may be at the authority.
    if (envio.RequisicaoEnviada() && envio.cStatRetorno == 0 && envio.Protocolo.cStat == 0) {
      std::string chaves;
      for (std::size_t i = 0; i < n; ++i)
        chaves += (i ? ", " : "") + documentos.Chave(i);
      engine.EmitirLog(std::string("ERRO: ") + e.what());
      throw EResultadoDesconhecido(e.what(), {}, chaves);
    }
    // Any other failure propagates unchanged.
    throw;
  }
  if (!autorizado)
    ws::GerarRejeicao(engine, envio.cStat, envio.xMotivo, envio.Mensagem);
  return true;
}

TResultadoEnvio ResultadoSincrono(const TRecepcaoSincronaDFe& envio) {
  TResultadoEnvio r;
  r.cStat = envio.cStat;
  r.xMotivo = envio.xMotivo;
  r.Protocolo = envio.Protocolo.nProt;
  r.Recuperado = envio.Recuperado;
  r.FalhaGravacao = envio.FalhaGravacao;
  return r;
}

} // namespace dfe
