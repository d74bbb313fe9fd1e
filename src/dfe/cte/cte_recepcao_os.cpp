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

// The CTeOS element of a signed document, without any declaration; empty
// when the text holds none.
std::string elemento_cteos(const std::string& xml) {
  const std::string abre = "<" + std::string(k_elemento);
  const std::string fecha = "</" + std::string(k_elemento) + ">";
  std::size_t ini = 0;
  while ((ini = xml.find(abre, ini)) != std::string::npos) {
    const char c = ini + abre.size() < xml.size() ? xml[ini + abre.size()] : '\0';
    if (c == ' ' || c == '>')
      break;
    ++ini;
  }
  const auto fim = xml.rfind(fecha);
  if (ini == std::string::npos || fim == std::string::npos || fim < ini)
    return {};
  return xml.substr(ini, fim + fecha.size() - ini);
}

} // namespace

TCTeRecepcaoOS::TCTeRecepcaoOS(ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                               IDocumentosLote& documentos)
    : TDFeWebService(engine, ws::k_modelo_cte), m_descricao(descricao), m_documentos(documentos) {
  Layout = "CTeRecepcaoOS";
}

void TCTeRecepcaoOS::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = "env-lot";
  SufixoResposta = "rec";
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

std::string TCTeRecepcaoOS::ChavesDoPedido() const {
  std::string chaves;
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i)
    chaves += (i ? ", " : "") + m_documentos.Chave(i);
  return chaves;
}

std::string TCTeRecepcaoOS::UFServico() const {
  const std::string c = m_engine.UFContingencia();
  if (c == "SVC-RS" || c == "SVC-SP")
    return c;
  const std::string uf = m_documentos.Quantidade() ? SiglaUF(m_documentos.cUF(0)) : std::string();
  return uf.empty() ? m_engine.UF() : uf;
}

void TCTeRecepcaoOS::DefinirURL() {
  const auto ambiente = [](int t) {
    return t == 1 ? ws::AmbienteTabela::producao : ws::AmbienteTabela::homologacao;
  };
  if (m_documentos.Quantidade() && ambiente(m_documentos.tpAmb(0)) != m_engine.Ambiente())
    m_engine.ErroDoModelo(std::string(m_descricao.MensagemAmbiente));
  if (m_documentos.Quantidade())
    m_uf_cabecalho = std::to_string(m_documentos.cUF(0));
  TDFeWebService::DefinirURL();
}

void TCTeRecepcaoOS::DefinirServicoEAction() {
  Servico = NamespaceWsdl() + "CteRecepcaoOS";
  SoapAction = Servico + "/cteRecepcaoOS";
}

void TCTeRecepcaoOS::DefinirDadosMsg() {
  if (m_documentos.Quantidade() != 1)
    GerarErro(std::string(msg::k_max_documentos_os) + std::to_string(m_documentos.Quantidade()));
  std::string dados = elemento_cteos(m_documentos.XmlAssinado(0));
  if (dados.empty())
    GerarErro(std::string(msg::k_documento_sem_servico) + std::string(k_elemento));
  if (dados.size() > m_descricao.LimiteTamanho)
    GerarErro(std::string(m_descricao.MensagemTamanho) + std::to_string(dados.size() / 1024) +
              " Kbytes");
  DadosMsg = std::move(dados);
}

void TCTeRecepcaoOS::LerRetorno() {
  const xml::TLeitor l(RespostaServico);
  const xml::TNo r = l.Procurar("retCTeOS");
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
  TProtDFe& p = Protocolo;
  const auto textos = ElementosXml(RespostaServico, "protCTe");
  if (!textos.empty())
    p.XMLprotDFe = std::string(textos.front());
  const xml::TNo inf = l.Filho(prot, "infProt");
  p.Id = l.Atributo(inf, "Id");
  DeCodigo(l.LerStr(inf, "tpAmb"), p.tpAmb);
  p.verAplic = l.LerStr(inf, "verAplic");
  p.chDFe = l.LerStr(inf, "chCTe");
  p.dhRecbto = l.LerDataHora(inf, "dhRecbto");
  p.nProt = l.LerStr(inf, "nProt");
  p.digVal = l.LerStr(inf, "digVal");
  p.cStat = l.LerInt(inf, "cStat");
  p.xMotivo = l.LerStr(inf, "xMotivo");
  p.cMsg = l.LerInt(inf, "cMsg");
  p.xMsg = l.LerStr(inf, "xMsg");
}

bool TCTeRecepcaoOS::TratarResposta() {
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {"cteRecepcaoOSResult", "cteOSRecepcaoResult"});
  ExigirResposta();
  LerRetorno();
  const TProtDFe& p = Protocolo;
  const bool com_protocolo = p.cStat > 0;
  cStat = com_protocolo ? p.cStat : cStatRetorno;
  xMotivo = com_protocolo ? p.xMotivo : xMotivoRetorno;
  Mensagem = xMotivo;
  if (!com_protocolo)
    return false;
  const std::string chave = util::caracteres_chave(p.chDFe);
  for (std::size_t i = 0; i < m_documentos.Quantidade(); ++i) {
    if (m_documentos.Chave(i) != chave)
      continue;
    if (m_engine.ValidarDigest() && !p.digVal.empty() && p.digVal != m_documentos.DigestValue(i))
      m_engine.ErroDoModelo(std::string(ws::msg::k_digest_documento) + chave +
                            std::string(ws::msg::k_nao_confere));
    const auto& codigos = m_descricao.CodigosProc;
    const bool aplicar = std::find(codigos.begin(), codigos.end(), p.cStat) != codigos.end();
    m_documentos.AplicarProtocolo(i, p, aplicar, VersaoDados);
    return m_documentos.Confirmado(i);
  }
  return false;
}

std::string TCTeRecepcaoOS::MensagemDeLog() {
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
