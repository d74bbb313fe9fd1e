/*
 * Queries the MDF-e manifests not yet closed for a CNPJ or CPF. Limpar resets the fields and takes
 * the environment and state from the engine; DefinirServicoEAction and DefinirDadosMsg build the
 * SOAP target and the request; TratarResposta reads the answer back into the fields, and cStat 111
 * or 112 counts as success.
 */
#include "dfe/mdfe/mdfe_nao_encerrados.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/mdfe/messages.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/xml_texto.hpp"

#include <fmt/format.h>

namespace dfe::mdfe {

TMDFeConsultaMDFeNaoEnc::TMDFeConsultaMDFeNaoEnc(ws::IEngineWebService& engine)
    : TDFeWebService(engine, ws::k_modelo_mdfe) {
  Layout = "MDFeConsNaoEnc";
}

void TMDFeConsultaMDFeNaoEnc::Limpar() {
  TDFeWebService::Limpar();
  SufixoEnvio = dfe::ws::troca::k_nao_encerrados.envio;
  SufixoResposta = dfe::ws::troca::k_nao_encerrados.resposta;
  versao.clear();
  verAplic.clear();
  xMotivo.clear();
  cStat = 0;
  InfMDFe.clear();
  // Stored as 1 for production and 2 otherwise, the form later mapped back to TTipoAmbiente.
  tpAmb = m_engine.Ambiente() == ws::AmbienteTabela::producao ? 1 : 2;
  cUF = m_engine.UFCodigo();
}

void TMDFeConsultaMDFeNaoEnc::DefinirServicoEAction() {
  Servico = NamespaceWsdl() + "MDFeConsNaoEnc";
  SoapAction = Servico + "/mdfeConsNaoEnc";
}

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg() {
  TConsMDFeNaoEnc c;
  // Any value other than 1 is sent as homologation.
  c.tpAmb = tpAmb == 1 ? TTipoAmbiente::taProducao : TTipoAmbiente::taHomologacao;
  c.CNPJCPF = CNPJCPF;
  c.Versao = VersaoDados;
  c.GerarXML();
  DadosMsg = c.Xml();
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta() {
  // ExigirResposta and ExigirLeitura stop the call when the answer is empty or cannot be read.
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {"mdfeConsNaoEncResult"});
  ExigirResposta();
  TRetConsMDFeNaoEnc r;
  ExigirLeitura(r.LerXml(RespostaServico));
  versao = r.versao;
  // The environment is read as a raw integer from the answer text, not from the parsed object.
  tpAmb = ws::LerInteiro(ws::ValorXml(RespostaServico, "tpAmb"));
  verAplic = r.verAplic;
  cStat = r.cStat;
  xMotivo = r.xMotivo;
  cUF = r.cUF;
  InfMDFe = std::move(r.InfMDFe);
  Mensagem = xMotivo;
  // Only these two cStat values count as success; any other value returns false, with Mensagem
  // already set from xMotivo.
  return cStat == 111 || cStat == 112;
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemDeLog() {
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\nUF: {} \r\n",
      versao, tpAmb, verAplic, cStat, xMotivo, ws::UFParaSigla(cUF));
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemDeErro() {
  return msg::k_nao_enc_inoperante;
}

} // namespace dfe::mdfe
