#include "dfe/ws/status_servico.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/ws/leitura.hpp"
#include "dfe/ws/messages.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "dfe/xml/leitor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace dfe::ws {

namespace {
// Host of the authority whose NF-e status answers may come an hour ahead.
constexpr std::string_view k_host_svrs = "svrs.rs.gov.br";

// How far the date-time `texto` (read as `valor`) lies from now: as an instant
// when it carries its UTC offset, else as a wall clock of the computer's zone.
std::chrono::system_clock::duration distancia_de_agora(std::string_view texto, util::TDateTime valor) {
  const util::TDataHora lido = xml::TLeitor::ParaDataHoraFuso(texto);
  const auto instante =
      lido.fuso && lido.valor != 0 ? util::Instante(lido.valor, *lido.fuso) : util::InstanteLocal(valor);
  return instante - std::chrono::system_clock::now();
}
} // namespace

TStatusServico::TStatusServico(IEngineWebService& engine, const TModeloWS& modelo,
                               TDescricaoStatus descricao)
    : TDFeWebService(engine, modelo), m_descricao(std::move(descricao)) {
  Layout = m_descricao.Layout;
}

void TStatusServico::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_status.envio;
  SufixoResposta = dfe::ws::troca::k_status.resposta;
  versao.clear();
  verAplic.clear();
  xMotivo.clear();
  xObs.clear();
  cStat = 0;
  tMed = 0;
  dhRecbto = 0;
  dhRetorno = 0;
  tpAmb = m_engine.Ambiente() == AmbienteTabela::producao ? 1 : 2;
  cUF = m_engine.UFCodigo();
}

void TStatusServico::PrepararServico() {
  TDFeWebService::PrepararServico();
  if (SemCabecalho)
    ElementoCabecalho = {};
}

void TStatusServico::DefinirServicoEAction() {
  if (Servico.empty())
    Servico = NamespaceWsdl() + std::string(m_descricao.SufixoServico);
  if (SoapAction.empty())
    SoapAction = Servico + std::string(m_descricao.SufixoAcao);
}

void TStatusServico::DefinirDadosMsg() {
  const std::string elemento(m_descricao.ElementoPedido);
  DadosMsg =
      "<" + elemento + " xmlns=\"" + m_engine.NamespaceDFe() + "\" versao=\"" + VersaoDados + "\">";
  DadosMsg += "<tpAmb>" + std::to_string(tpAmb) + "</tpAmb>";
  if (m_descricao.CUFNoPedido)
    DadosMsg += "<cUF>" + std::to_string(cUF) + "</cUF>";
  DadosMsg += "<xServ>STATUS</xServ></" + elemento + ">";
}

bool TStatusServico::TratarResposta() {
  RespostaServico = ExtrairResultado(RetornoHttp, m_descricao.ElementosResposta);
  ExigirResposta();
  const std::string_view r = RespostaServico;
  if (const auto raiz = ProcurarElemento(r, m_descricao.ElementoRetorno)) {
    versao = AtributoXml(*raiz, "versao");
  }
  tpAmb = LerInteiro(ValorXml(r, "tpAmb"));
  verAplic = ValorXml(r, "verAplic");
  cStat = LerInteiro(ValorXml(r, "cStat"));
  xMotivo = ValorXml(r, "xMotivo");
  cUF = LerInteiro(ValorXml(r, "cUF"));
  dhRecbto = LerDataHora(ValorXml(r, "dhRecbto"));
  tMed = LerInteiro(ValorXml(r, "tMed"));
  dhRetorno = LerDataHora(ValorXml(r, "dhRetorno"));
  xObs = ValorXml(r, "xObs");
  Mensagem = xMotivo + "\r\n" + xObs;

  // SVRS answered NF-e status in daylight-saving time for states that did
  // not observe it; no state observes it any longer, so a receipt time more
  // than 50 minutes away from now is taken one hour earlier. The two are
  // compared as instants (the answer's offset applied), so a computer in
  // another zone never shifts a right answer.
  if (m_descricao.CorrigirHorarioSVRS && URL.find(k_host_svrs) != std::string::npos && dhRecbto != 0 &&
      std::chrono::abs(distancia_de_agora(ValorXml(r, "dhRecbto"), dhRecbto)) > std::chrono::minutes(50)) {
    dhRecbto -= 1.0 / 24;
  }
  return std::find(m_descricao.Sucesso.begin(), m_descricao.Sucesso.end(), cStat) !=
         m_descricao.Sucesso.end();
}

std::string TStatusServico::MensagemDeLog() {
  char buf[2048];
  std::snprintf(
      buf, sizeof buf,
      "Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\n"
      "Status Descrição: %s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\n"
      "Observação: %s\r\n",
      versao.c_str(), std::to_string(tpAmb).c_str(), verAplic.c_str(),
      std::to_string(cStat).c_str(), xMotivo.c_str(), UFParaSigla(cUF).c_str(),
      FormatarDataHoraLog(dhRecbto).c_str(), std::to_string(tMed).c_str(),
      FormatarDataHoraLog(dhRetorno).c_str(), xObs.c_str());
  return buf;
}

std::string TStatusServico::MensagemDeErro() {
  return std::string(msg::k_status_inoperante);
}

} // namespace dfe::ws
