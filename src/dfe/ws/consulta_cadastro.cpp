/*
 * Builds and reads the taxpayer-registry query (ConsCad) as a TDFeWebService whose overrides
 * supply the service, request, envelope and answer steps. The setters choose which identifier is
 * asked (IE, CNPJ or CPF), and the state queried is the UF field when set, otherwise the engine's
 * configured UF. DefinirServicoEAction picks the version-2 or version-4 registry service from the
 * engine's layout version, DefinirDadosMsg writes the ConsCad request, and MontarEnvelopeSoap
 * wraps it, adding a consultaCadastro element for MT. TratarResposta fills RetConsCad from the
 * answer's header and each infCad record and reports success only for cStat 111 or 112.
 */
#include "dfe/ws/consulta_cadastro.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/ws/leitura.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "util/text.hpp"

namespace dfe::ws {

namespace {
constexpr std::string_view k_namespace_nfe = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view k_wsdl_cadastro4 = "CadConsultaCadastro4";
constexpr std::string_view k_wsdl_cadastro2 = "CadConsultaCadastro2";
} // namespace

TConsultaCadastro::TConsultaCadastro(IEngineWebService& engine, const TModeloWS& modelo,
                                     TDescricaoCadastro descricao)
    : TDFeWebService(engine, modelo), m_descricao(std::move(descricao)) {
  Layout = m_descricao.Layout;
}

void TConsultaCadastro::SetCNPJ(std::string_view cnpj) {
  m_cnpj = cnpj;
  // An empty CNPJ leaves IE and CPF as they are. SetIE clears nothing, so when IE is also set it
  // still wins through the IE-first order in DefinirDadosMsg.
  if (!m_cnpj.empty())
    m_ie.clear(), m_cpf.clear();
}

void TConsultaCadastro::SetCPF(std::string_view cpf) {
  m_cpf = cpf;
  if (!m_cpf.empty())
    m_ie.clear(), m_cnpj.clear();
}

void TConsultaCadastro::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_cadastro.envio;
  SufixoResposta = dfe::ws::troca::k_cadastro.resposta;
  // The previous answer is dropped, so a failed call never shows the last call's records.
  RetConsCad = {};
}

std::string TConsultaCadastro::uf_consulta() const {
  return UF.empty() ? m_engine.UF() : UF;
}
std::string TConsultaCadastro::UFServico() const {
  return uf_consulta();
}

// SEFAZ-MT expects the request inside a consultaCadastro element holding
// nfeDadosMsg; both engines send that form to it.
bool TConsultaCadastro::envolver_mt() const {
  // The 1e-6 margin keeps a layout version of exactly 3.10 from counting as above it. For MT, a
  // VersaoDF of 4.00 is wrapped and 3.10 is not.
  return uf_consulta() == "MT" && m_engine.VersaoDF() > 3.10 + 1e-6;
}

void TConsultaCadastro::DefinirServicoEAction() {
  // With VersaoCadastro4 at 4.0, a VersaoDF of 3.10 takes the version-2 service and 4.00 the
  // version-4 one. The margin keeps a value stored as 3.9999999 on the version-4 side.
  const bool antigo = m_engine.VersaoDF() < m_descricao.VersaoCadastro4 - 1e-6;
  const std::string base =
      m_descricao.ServicoNoNamespaceNFe ? std::string(k_namespace_nfe) + "/wsdl/" : NamespaceWsdl();
  // The version-2 path overwrites any Servico and SoapAction already set. Its action is the
  // service namespace itself, with no method suffix.
  if (antigo) {
    Servico = base + std::string(k_wsdl_cadastro2);
    SoapAction = Servico;
    return;
  }
  // On the version-4 path, values already set are kept and only empty ones get defaults. For
  // example, the Servico ".../wsdl/CadConsultaCadastro4" gets the action
  // ".../CadConsultaCadastro4/consultaCadastro".
  if (Servico.empty())
    Servico = base + std::string(k_wsdl_cadastro4);
  if (SoapAction.empty())
    SoapAction = Servico + "/consultaCadastro";
}

void TConsultaCadastro::DefinirDadosMsg() {
  // A fixed version in the descriptor replaces whatever VersaoDados the base prepared.
  if (!m_descricao.VersaoFixa.empty())
    VersaoDados = m_descricao.VersaoFixa;
  DadosMsg = "<ConsCad xmlns=\"" + std::string(k_namespace_nfe) + "\" versao=\"" + VersaoDados +
             "\"><infCons>";
  DadosMsg += "<xServ>CONS-CAD</xServ><UF>" + uf_consulta() + "</UF>";
  // Only one identifier is sent, chosen in the order IE, CNPJ, CPF. With none set, the request
  // carries only the service name and the UF.
  if (!m_ie.empty()) {
    DadosMsg += "<IE>" + m_ie + "</IE>";
  } else if (!m_cnpj.empty()) {
    DadosMsg += "<CNPJ>" + m_cnpj + "</CNPJ>";
  } else if (!m_cpf.empty()) {
    DadosMsg += "<CPF>" + m_cpf + "</CPF>";
  }
  DadosMsg += "</infCons></ConsCad>";
}

void TConsultaCadastro::MontarEnvelopeSoap() {
  TPartesEnvelope partes;
  partes.Servico = Servico;
  std::string dados = DadosMsg;
  // For MT the body element is consultaCadastro, holding an nfeDadosMsg in the Servico namespace.
  // Elsewhere nfeDadosMsg is the body element itself.
  if (envolver_mt()) {
    partes.ElementoCorpo = "consultaCadastro";
    dados = "<nfeDadosMsg xmlns=\"" + Servico + "\">" + DadosMsg + "</nfeDadosMsg>";
  } else {
    partes.ElementoCorpo = "nfeDadosMsg";
  }
  partes.DadosMsg = dados;
  Envelope = std::string(k_declaracao_utf8) + dfe::ws::MontarEnvelopeSoap(partes);
}

bool TConsultaCadastro::TratarResposta() {
  // The result is looked for under any of these three element names, so answers of both service
  // versions are read.
  RespostaServico = ExtrairResultado(
      RetornoHttp, {"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"});
  ExigirResposta();
  const std::string_view r = RespostaServico;
  auto& ret = RetConsCad;
  if (const auto raiz = ProcurarElemento(r, "retConsCad"))
    ret.versao = AtributoXml(*raiz, "versao");
  // Header fields are read only from the text before the first infCad. The records repeat names
  // such as IE, CNPJ and UF, which would otherwise be taken as the header's.
  std::string_view cabeca = r;
  if (const auto primeiro = ProcurarElemento(r, "infCad"))
    cabeca = r.substr(0, primeiro->completo.data() - r.data());
  ret.verAplic = ValorXml(cabeca, "verAplic");
  ret.cStat = LerInteiro(ValorXml(cabeca, "cStat"));
  ret.xMotivo = ValorXml(cabeca, "xMotivo");
  ret.UF = ValorXml(cabeca, "UF");
  ret.IE = ValorXml(cabeca, "IE");
  ret.CNPJ = ValorXml(cabeca, "CNPJ");
  ret.CPF = ValorXml(cabeca, "CPF");
  ret.dhCons = LerDataHora(ValorXml(cabeca, "dhCons"));
  ret.cUF = LerInteiro(ValorXml(cabeca, "cUF"));
  for (const auto& cad : ProcurarTodos(r, "infCad")) {
    const std::string_view t = cad.conteudo;
    TInfCadCollectionItem i;
    i.IE = ValorXml(t, "IE");
    i.CNPJ = ValorXml(t, "CNPJ");
    // A CNPJ is widened to 14 characters and a CPF to 11 by util::pad_left, and only when present,
    // so absent ones stay empty.
    if (!i.CNPJ.empty())
      i.CNPJ = util::pad_left(i.CNPJ, 14);
    i.CPF = ValorXml(t, "CPF");
    if (!i.CPF.empty())
      i.CPF = util::pad_left(i.CPF, 11);
    i.UF = ValorXml(t, "UF");
    i.cSit = LerInteiro(ValorXml(t, "cSit"));
    i.indCredNFe = LerInteiro(ValorXml(t, "indCredNFe"));
    i.indCredCTe = LerInteiro(ValorXml(t, "indCredCTe"));
    i.xNome = ValorXml(t, "xNome");
    i.xFant = ValorXml(t, "xFant");
    i.xRegApur = ValorXml(t, "xRegApur");
    i.CNAE = LerInteiro(ValorXml(t, "CNAE"));
    i.dIniAtiv = LerDataHora(ValorXml(t, "dIniAtiv"));
    i.dUltSit = LerDataHora(ValorXml(t, "dUltSit"));
    i.dBaixa = LerDataHora(ValorXml(t, "dBaixa"));
    i.IEUnica = ValorXml(t, "IEUnica");
    i.IEAtual = ValorXml(t, "IEAtual");
    i.xLgr = ValorXml(t, "xLgr");
    i.nro = ValorXml(t, "nro");
    i.xCpl = ValorXml(t, "xCpl");
    i.xBairro = ValorXml(t, "xBairro");
    i.cMun = LerInteiro(ValorXml(t, "cMun"));
    i.xMun = ValorXml(t, "xMun");
    i.CEP = LerInteiro(ValorXml(t, "CEP"));
    ret.InfCad.push_back(std::move(i));
  }
  // The count is taken before the placeholder record is added. A value of 0 therefore tells an
  // answer with no records apart from one with a single record.
  ret.QuantidadeInfCad = ret.InfCad.size();
  if (ret.InfCad.empty())
    ret.InfCad.emplace_back();
  Mensagem = ret.xMotivo;
  // Only statuses 111 and 112 return true. Any other status returns false, with RetConsCad filled
  // and Mensagem holding xMotivo.
  return ret.cStat == 111 || ret.cStat == 112;
}

std::string TConsultaCadastro::MensagemDeLog() {
  const auto& r = RetConsCad;
  // The UF logged comes from the answer's cUF converted to letters, not from the UF that was
  // requested.
  return "Versão Layout: " + r.versao + " \r\nVersão Aplicativo: " + r.verAplic +
         " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
         " \r\nUF: " + UFParaSigla(r.cUF) + " \r\nConsulta: " + FormatarDataHoraLog(r.dhCons) +
         " \r\n";
}

} // namespace dfe::ws
