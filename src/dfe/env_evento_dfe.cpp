#include "dfe/env_evento_dfe.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace dfe {

namespace {

bool evento_nacional(TTipoEvento t) {
  switch (t) {
  case TTipoEvento::teCancelamento:
  case TTipoEvento::teCCe:
  case TTipoEvento::teRegistroMultimodal:
  case TTipoEvento::tePrestDesacordo:
  case TTipoEvento::teGTV:
  case TTipoEvento::teComprovanteEntrega:
  case TTipoEvento::teCancComprovanteEntrega:
    return false;
  default:
    return true;
  }
}

std::string sem_declaracao(std::string_view xml) {
  xml = util::trim_view(xml);
  if (xml.rfind("<?xml", 0) == 0)
    xml.remove_prefix(xml.find("?>") + 2);
  return std::string(util::trim_view(xml));
}

} // namespace

TEnvEventoDFe::TEnvEventoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                             TDescricaoEvento descricao, IFilaEventos& fila,
                             IAssinadorServico& assinador)
    : TDFeWebService(engine, modelo), m_descricao(std::move(descricao)), m_fila(fila),
      m_assinador(assinador) {
  Layout = "RecepcaoEvento";
}

void TEnvEventoDFe::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = "ped-eve";
  SufixoResposta = "eve";
  cStat = 0;
  xMotivo.clear();
  tpAmb = 0;
  EventoRetorno = TRetornoEventos{};
}

std::string TEnvEventoDFe::ModeloServico() const {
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
    const std::string c = m_engine.UFContingencia();
    if (c == "SVC-RS" || c == "SVC-SP")
      return c;
  }
  const std::string uf =
      m_fila.Quantidade() ? SiglaUF(ExtrairUFChaveAcesso(m_fila.Chave(0))) : std::string();
  return uf.empty() ? m_engine.UF() : uf;
}

void TEnvEventoDFe::DefinirURL() {
  Layout = m_descricao.ContingenciaCTe && m_fila.Quantidade() && evento_nacional(m_fila.Tipo(0))
               ? "RecepcaoEventoAN"
               : "RecepcaoEvento";
  TDFeWebService::DefinirURL();
}

void TEnvEventoDFe::DefinirServicoEAction() {
  Servico = NamespaceWsdl() + std::string(m_descricao.SufixoServico);
  SoapAction = Servico + std::string(m_descricao.SufixoAcao);
}

void TEnvEventoDFe::DefinirDadosMsg() {
  std::string detalhe;
  std::string xml = m_fila.GerarXml(VersaoDados, detalhe);
  const std::string fecho = "</" + std::string(m_descricao.ElementoEvento) + ">";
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
  if (r.ok && !detalhe.empty()) {
    const auto partes = ElementosXml(DadosMsg, detalhe);
    std::string conteudo;
    if (!partes.empty()) {
      const std::string_view p = partes.front();
      const auto ini = p.find('>') + 1;
      const auto fim = p.rfind("</");
      conteudo = util::trim(p.substr(ini, fim - ini));
    }
    const std::string texto = std::string(ws::k_declaracao_utf8) + "<" + detalhe + " xmlns=\"" +
                              m_engine.NamespaceDFe() + "\">" + conteudo + "</" + detalhe + ">";
    r = m_assinador.Validar(texto, detalhe + "_v" + VersaoDados + ".xsd");
  }
  if (!r.ok)
    m_engine.ErroDoModelo(std::string(m_descricao.FalhaValidar) + r.erros);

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
  if (m_engine.UFCodigo() == 51) {
    const auto ini = env.find(DadosMsg);
    std::string cabeca = env.substr(0, ini), cauda = env.substr(ini + DadosMsg.size());
    for (std::string* parte : {&cabeca, &cauda}) {
      *parte = util::replace_all(*parte, "soap12:", "soap:");
      *parte = util::replace_all(*parte, "xmlns:soap12=", "xmlns:soap=");
    }
    env = cabeca + DadosMsg + cauda;
  }
  Envelope = std::string(ws::k_declaracao_utf8) + env;
}

bool TEnvEventoDFe::TratarResposta() {
  m_fila.DefinirIdLote(idLote);
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {m_descricao.ElementoResultado});
  ExigirResposta();
  try {
    const xml::TLeitor l(RespostaServico);
    const std::string modelo(m_descricao.Modelo);
    EventoRetorno = LerRetornoEventos(l, RespostaServico, modelo, "ch" + modelo,
                                      modelo == "CTe" ? TipoEventoCTe : TipoEventoMDFe);
  } catch (const std::exception&) {
    EventoRetorno = TRetornoEventos{};
  }
  cStat = EventoRetorno.cStat;
  xMotivo = EventoRetorno.xMotivo;
  tpAmb = ws::LerInteiro(ws::ValorXml(RespostaServico, "tpAmb"));
  Mensagem = xMotivo;
  const auto& ok = m_descricao.Sucesso;
  const bool sucesso = std::find(ok.begin(), ok.end(), cStat) != ok.end();
  if (!sucesso)
    return false;

  for (std::size_t a = 0; a < m_fila.Quantidade(); ++a) {
    for (std::size_t c = 0; c < EventoRetorno.Itens.size(); ++c) {
      TRetInfEvento& item = EventoRetorno.Itens[c];
      if (item.chDFe != m_fila.Chave(a))
        continue;
      TRetInfEvento& ret = m_fila.Retorno(a);
      ret = item;
      const std::string proc = ProcEvento(a, c);
      if (m_engine.SalvarArquivos()) {
        const std::string nome =
            m_engine.CaminhoEvento(std::string(CodigoTipoEvento(m_fila.Tipo(0))),
                                   util::digits_of(m_fila.CNPJ(a))) +
            util::digits_of(m_fila.IdGerado()) + "-" + std::string(m_descricao.ElementoProc) +
            ".xml";
        m_engine.SalvarArquivoXml(nome, proc, {}, true);
        item.NomeArquivo = nome;
        ret.NomeArquivo = nome;
      }
      item.XML = proc;
      ret.XML = proc;
    }
  }
  return true;
}

std::string TEnvEventoDFe::ProcEvento(std::size_t a, std::size_t c) const {
  const std::string v = VersaoDados;
  const auto pedido = ElementosXml(DadosMsg, "infEvento");
  const auto assinaturas = ElementosXml(DadosMsg, "Signature");
  const auto respostas = ElementosXml(RespostaServico, "infEvento");
  auto parte = [](const std::vector<std::string_view>& lista, std::size_t i) {
    return i < lista.size() ? std::string(lista[i]) : std::string();
  };
  std::string assinatura;
  if (a < assinaturas.size()) {
    const std::string_view s = assinaturas[a];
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
