/*
 * Builds, signs and sends a CT-e number-range voiding request, then turns the authority's answer
 * into result fields and, on 102 or 682, into a saved procInutCTe file. Limpar resets the results
 * and takes the environment and state code from the engine. DefinirURL checks the model before the
 * base class picks the address. DefinirDadosMsg builds inutCTe from the input fields, keeps its Id
 * in ID and stores the signed XML in DadosMsg. TratarResposta reads the answer and wraps the
 * signed request and the answer together, naming the file from the CNPJ folder and the key
 * characters of ID.
 */
#include "dfe/cte/cte_inutilizacao.hpp"
#include "dfe/ws/sufixos_troca.hpp"

#include "dfe/cte/messages.hpp"
#include "dfe/cte/model/cte_tipos.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace dfe::cte {

namespace {
// Trims the text and drops a leading XML declaration, so the signed request and the answer can be
// nested inside procInutCTe, which carries its own declaration; text without a declaration comes
// back only trimmed.
std::string sem_declaracao(std::string_view xml) {
  xml = util::trim_view(xml);
  // rfind from position 0 can only match at the start, so this is a prefix test; a declaration
  // further in is left in place.
  if (xml.rfind("<?xml", 0) == 0)
    xml.remove_prefix(xml.find("?>") + 2);
  return std::string(xml);
}

// Whether the file `caminho` holds a processed voiding whose answer is the
// homologation of the range (cStat 102).
bool HomologacaoGuardada(const std::string& caminho) {
  // A missing or unreadable file counts as no stored homologation, so the new file keeps the
  // standard name.
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo)
    return false;
  const std::string texto{std::istreambuf_iterator<char>(arquivo),
                          std::istreambuf_iterator<char>()};
  const auto retorno = ws::ProcurarElemento(texto, "retInutCTe");
  // Only the cStat inside retInutCTe is checked, so a 102 elsewhere in the file does not count.
  return retorno && ws::ValorXml(retorno->conteudo, "cStat") == "102";
}
} // namespace

TCTeInutilizacao::TCTeInutilizacao(ws::IEngineWebService& engine, IAssinadorServico& assinador,
                                   std::function<std::string(const std::string&)> caminho)
    : TDFeWebService(engine, ws::k_modelo_cte), m_assinador(assinador),
      m_caminho(std::move(caminho)) {
  Layout = "CTeInutilizacao";
}

void TCTeInutilizacao::Limpar() {
  TDFeWebService::Limpar();
  // The suffixes are set after the base reset, so they hold for every exchange after a clear.
  SufixoEnvio = dfe::ws::troca::k_inutilizacao.envio;
  SufixoResposta = dfe::ws::troca::k_inutilizacao.resposta;
  versao.clear();
  verAplic.clear();
  xMotivo.clear();
  Protocolo.clear();
  XML_ProcInutCTe.clear();
  NomeArquivo.clear();
  cStat = 0;
  dhRecbto = 0;
  // tpAmb uses 1 for production and 2 for homologation, the coding DefinirDadosMsg maps back to
  // TTipoAmbiente.
  tpAmb = m_engine.Ambiente() == ws::AmbienteTabela::producao ? 1 : 2;
  cUF = m_engine.UFCodigo();
}

std::string TCTeInutilizacao::ModeloServico() const {
  // 67 asks for the CTeOS services and 64 for GTVe; any other model, 57 included, asks for CTe.
  switch (Modelo) {
  case 67:
    return "CTeOS";
  case 64:
    return "GTVe";
  default:
    return "CTe";
  }
}

// Voiding has no contingency section: always the configured state.
std::string TCTeInutilizacao::UFServico() const {
  return m_engine.UF();
}

void TCTeInutilizacao::DefinirURL() {
  // Only 57, 64 and 67 go on to the base address lookup; any other is reported through
  // ErroDoModelo with the number appended, e.g. model 58 gives the invalid-model message followed
  // by 58.
  if (Modelo != 57 && Modelo != 64 && Modelo != 67)
    m_engine.ErroDoModelo(msg::k_modelo_invalido + std::to_string(Modelo));
  TDFeWebService::DefinirURL();
}

void TCTeInutilizacao::DefinirServicoEAction() {
  // The action is the service name plus the method, e.g. namespace N gives N +
  // CteInutilizacao/cteInutilizacaoCT.
  Servico = NamespaceWsdl() + "CteInutilizacao";
  SoapAction = Servico + "/cteInutilizacaoCT";
}

void TCTeInutilizacao::DefinirDadosMsg() {
  TinutCTe inut;
  inut.tpAmb = tpAmb == 1 ? TTipoAmbiente::taProducao : TTipoAmbiente::taHomologacao;
  inut.cUF = cUF;
  inut.ano = Ano;
  inut.CNPJ = CNPJ;
  inut.mod = Modelo;
  inut.serie = Serie;
  inut.nCTIni = NumeroInicial;
  inut.nCTFin = NumeroFinal;
  inut.xJust = Justificativa;
  inut.Versao = VersaoDados;
  inut.GerarXML();
  // ID is read after GerarXML, so it is the Id of the request just generated; TratarResposta and
  // PrefixoArquivo build file names from it.
  ID = inut.Id();
  try {
    // The signature covers infInut inside inutCTe; a signer exception becomes the voiding-signing
    // error carrying the signer's text.
    DadosMsg = m_assinador.Assinar(inut.Xml(), "inutCTe", "infInut");
  } catch (const std::exception& e) {
    GerarErro(msg::k_falha_assinar_inutilizacao, e.what());
  }
}

bool TCTeInutilizacao::TratarResposta() {
  // The answer is taken from cteInutilizacaoCTResult in the HTTP body, checked by ExigirResposta
  // and only then parsed into r.
  RespostaServico = ws::ExtrairResultado(RetornoHttp, {"cteInutilizacaoCTResult"});
  ExigirResposta();
  TRetInutCTe r;
  ExigirLeitura(r.LerXml(RespostaServico));
  versao = r.versao;
  // tpAmb is read from the raw answer text as an integer, not from r.
  tpAmb = ws::LerInteiro(ws::ValorXml(RespostaServico, "tpAmb"));
  verAplic = r.verAplic;
  cStat = r.cStat;
  xMotivo = r.xMotivo;
  cUF = r.cUF;
  dhRecbto = r.dhRecbto;
  Protocolo = r.nProt;
  Mensagem = xMotivo;
  // Both 102 and 682 produce the processed wrapper; any other code leaves XML_ProcInutCTe and
  // NomeArquivo empty, as Limpar left them.
  if (cStat == 102 || cStat == 682) {
    XML_ProcInutCTe = std::string(ws::k_declaracao_utf8) + "<procInutCTe versao=\"" + VersaoDados +
                      "\" xmlns=\"" + k_namespace_cte + "\">" + sem_declaracao(DadosMsg) +
                      sem_declaracao(RespostaServico) + "</procInutCTe>";
    // The folder comes from the CNPJ as upper-case alphanumerics and the name from the key
    // characters of ID, so repeated answers for one request share one base name.
    const std::string base =
        m_caminho(util::alfanumericos_maiusculos(CNPJ)) + util::caracteres_chave(ID);
    NomeArquivo = base + "-procInutCTe.xml";
    // A refusal never replaces the record of the range's homologation (102):
    // it is kept under a name of its own.
    if (cStat != 102 && HomologacaoGuardada(NomeArquivo))
      NomeArquivo = base + "-procInutCTe-" + std::to_string(cStat) + ".xml";
    // NomeArquivo is set even when saving is off; the file is written only when the engine is
    // configured to save.
    if (m_engine.SalvarArquivos())
      m_engine.SalvarArquivoXml(NomeArquivo, XML_ProcInutCTe, {}, true);
  }
  // Only 102 is success: a 682 keeps its file but returns false.
  return cStat == 102;
}

std::string TCTeInutilizacao::MensagemDeLog() {
  // The state code is shown as its abbreviation and dhRecbto in the log's date-time format.
  return fmt::format(
      "Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nStatus Código: {} \r\n"
      "Status Descrição: {} \r\nUF: {} \r\nRecebimento: {} \r\n",
      versao, tpAmb, verAplic, cStat, xMotivo, ws::UFParaSigla(cUF),
      ws::FormatarDataHoraLog(dhRecbto));
}

std::string TCTeInutilizacao::MensagemDeErro() {
  return msg::k_inutilizacao_inoperante;
}

std::string TCTeInutilizacao::PrefixoArquivo() {
  // The file prefix is the key characters of ID, the same base the processed file uses.
  return util::caracteres_chave(ID);
}

} // namespace dfe::cte
