/*
 * Sends a single signed CT-e OS to the synchronous reception and reads the retCTeOS answer.
 * DefinirDadosMsg takes the CTeOS element of the one loaded document. LerRetorno fills the answer
 * fields and the protocol. TratarResposta picks the outcome and applies the protocol to the loaded
 * document whose key matches.
 */
#include "dfe/cte/cte_recepcao_os.hpp"

#include "dfe/cte/messages.hpp"
#include "dfe/evento_dfe.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace dfe::cte {

namespace {

constexpr std::string_view k_elemento = "CTeOS";

} // namespace

TCTeRecepcaoOS::TCTeRecepcaoOS(ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                               IDocumentosLote& documentos)
    : TRecepcaoDFe(engine, ws::k_modelo_cte, descricao, documentos) {
  Layout = "CTeRecepcaoOS";
}

// Every answer field and the protocol are reset, so a call that returns early keeps nothing from
// the last one.
void TCTeRecepcaoOS::Limpar() {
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
}

void TCTeRecepcaoOS::DefinirServicoEAction() {
  Servico = NamespaceWsdl() + "CteRecepcaoOS";
  SoapAction = Servico + "/cteRecepcaoOS";
}

void TCTeRecepcaoOS::DefinirDadosMsg() {
  // Exactly one loaded document is taken; zero or several gives the limit message with the count,
  // e.g. 2 documents gives the message followed by 2.
  if (m_documentos.Quantidade() != 1)
    GerarErro(std::string(msg::k_max_documentos_os) + std::to_string(m_documentos.Quantidade()));
  // Only the CTeOS element of the signed XML is sent; an empty result means the document has no
  // such element.
  std::string dados = ElementoDoDocumento(m_documentos.XmlAssinado(0), k_elemento);
  if (dados.empty())
    GerarErro(std::string(msg::k_documento_sem_servico) + std::string(k_elemento));
  // The limit is in bytes, but the message shows kilobytes by integer division: 300000 bytes reads
  // 292 Kbytes.
  if (dados.size() > m_descricao.LimiteTamanho)
    GerarErro(std::string(m_descricao.MensagemTamanho) + std::to_string(dados.size() / 1024) +
              " Kbytes");
  DadosMsg = std::move(dados);
}

void TCTeRecepcaoOS::LerRetorno() {
  const xml::TLeitor l(RespostaServico);
  const xml::TNo r = l.Procurar("retCTeOS");
  // Without retCTeOS the fields stay as Limpar left them.
  if (!r)
    return;
  versao = l.Atributo(r, "versao");
  tpAmb = l.LerInt(r, "tpAmb");
  cUF = l.LerInt(r, "cUF");
  verAplic = l.LerStr(r, "verAplic");
  cStatRetorno = l.LerInt(r, "cStat");
  xMotivoRetorno = l.LerStr(r, "xMotivo");
  const xml::TNo prot = l.Filho(r, "protCTe");
  if (!prot)
    return;
  // The raw protCTe text goes along with the parsed node: the first one when several are found,
  // empty when none is.
  const auto textos = ElementosXml(RespostaServico, "protCTe");
  Protocolo = LerProtocolo(l, prot, "CTe", textos.empty() ? std::string() : std::string(textos.front()));
}

bool TCTeRecepcaoOS::TratarResposta() {
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {"cteRecepcaoOSResult", "cteOSRecepcaoResult"});
  ExigirResposta();
  LerRetorno();
  const TProtDFe& p = Protocolo;
  // A protocol cStat above zero means the answer carried one; its code and reason then stand for
  // the document, otherwise the answer's own do.
  const bool com_protocolo = p.cStat > 0;
  cStat = com_protocolo ? p.cStat : cStatRetorno;
  xMotivo = com_protocolo ? p.xMotivo : xMotivoRetorno;
  Mensagem = xMotivo;
  if (!com_protocolo)
    return false;
  const std::string chave = util::caracteres_chave(p.chDFe);
  // Only the loaded document with the protocol's key receives it; if no key matches, the result is
  // false.
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
    if (m_documentos.Chave(i) != chave)
      continue;
    // With digest checking on, a protocol digest that differs from the loaded document's is
    // reported; an empty digest skips the check.
    if (m_engine.ValidarDigest() && !p.digVal.empty() && p.digVal != m_documentos.DigestValue(i))
      m_engine.ErroDoModelo(std::string(ws::msg::k_digest_documento) + chave +
                            std::string(ws::msg::k_nao_confere));
    const auto& codigos = m_descricao.CodigosProc;
    // The protocol is always passed on, with a flag saying whether its cStat is one of the
    // description's CodigosProc.
    const bool aplicar = std::find(codigos.begin(), codigos.end(), p.cStat) != codigos.end();
    m_documentos.AplicarProtocolo(i, p, aplicar, VersaoDados);
    // The result is whether the document now counts as confirmed.
    return m_documentos.Confirmado(i);
  }
  return false;
}

std::string TCTeRecepcaoOS::MensagemDeLog() {
  // The log shows the answer-level cStat and xMotivo, not the document's outcome.
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\nUF: {} \r\nProtocolo: {} \r\n",
      versao, tpAmb, verAplic, cStatRetorno, xMotivoRetorno, ws::UFParaSigla(cUF),
      Protocolo.nProt);
}

std::string TCTeRecepcaoOS::MensagemDeErro() {
  return msg::k_envio_os_inoperante;
}

} // namespace dfe::cte
