/*
 * Drives TStatusServico, TConsultaSituacao and TConsultaCadastro through a FakeEngine that returns
 * the answer set in Resposta and records the URL, SOAP action, envelope, saved files and send
 * count. The tests then check the request each service built, the answer fields it parsed and the
 * exact error text it throws. Requests are also checked against the official XSDs by running
 * xmllint in a temporary folder, so the tests need that program and the shared schemas and samples
 * folders. Each test builds its own engine and service, so no state passes between tests;
 * Processar is the call that sends the request and parses the answer.
 */
#include "dfe/dfe_exception.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "fake_engine.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace dfe::ws;
using test::FakeEngine;
using test::RespostaSoap;

namespace {

// Runs Processar and returns the EDFeException message, or "(no error)" if Processar returned
// normally, so each failure case is one string comparison; any other exception type propagates and
// fails the test.
std::string erro_de(TDFeWebService& s) {
  try {
    s.Processar();
  } catch (const dfe::EDFeException& e) {
    return e.what();
  }
  return "(no error)";
}

// Validates `xml` against the official schema `schema` (relative to the
// shared schemas folder) with xmllint, an independent checker.
void valida_schema(const std::string& xml, const std::string& schema) {
  // The XML is written to a file in a temporary folder because xmllint reads files; the folder
  // lives until the function returns.
  test::TempDir dir;
  const auto arquivo = dir.write("req.xml", xml);
  const auto r = test::run_process(
      "/usr/bin/xmllint", {"--noout", "--schema",
                           (test::shared_dir() / "schemas" / schema).string(), arquivo.string()});
  // EXPECT rather than ASSERT, so the remaining checks of the calling test still run. Exit code 0
  // means the document matched the schema, and on failure the message shows both the XML and
  // xmllint's stderr.
  EXPECT_EQ(r.exit_code, 0) << xml << "\n" << r.err;
}

// Full retConsStatServCte body for the SP CT-e status test. It is also compared byte for byte with
// RespostaServico, so the service must keep the inner XML exactly as received.
const std::string k_ret_status_cte =
    "<retConsStatServCte versao=\"3.00\" "
    "xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
    "<verAplic>SP-CTe-01</verAplic><cStat>107</cStat><xMotivo>Servico em "
    "Operacao</xMotivo><cUF>35</cUF>"
    "<dhRecbto>2026-12-15T10:20:30-03:00</dhRecbto><tMed>1</tMed></retConsStatServCte>";

} // namespace

TEST(StatusServico, CTeRequestEnvelopeAndAnswer) {
  // The default engine serves CT-e 3.00 for SP in homologation, which the expected URL, tpAmb 2,
  // cUF 35 and versaoDados below depend on.
  FakeEngine engine;
  engine.Resposta = RespostaSoap("cteStatusServicoCTResult", k_ret_status_cte);
  TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
  EXPECT_TRUE(status.Processar());

  // Exact text, so attribute order (xmlns before versao) and the absence of an XML declaration are
  // part of what is checked.
  EXPECT_EQ(status.DadosMsg, "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                             "versao=\"3.00\"><tpAmb>2</tpAmb>"
                             "<xServ>STATUS</xServ></consStatServCte>");
  valida_schema(status.DadosMsg, "CTe/consStatServCTe_v3.00.xsd");
  EXPECT_EQ(engine.UrlEnviada,
            "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/cteStatusServico.asmx");
  EXPECT_EQ(engine.AcaoEnviada,
            "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT");
  // The CT-e header carries cUF and versaoDados in the WSDL namespace, and the body wraps DadosMsg
  // unchanged.
  EXPECT_EQ(engine.EnvelopeEnviado,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Header><cteCabecMsg "
            "xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\"><cUF>35</"
            "cUF><versaoDados>3.00"
            "</versaoDados></cteCabecMsg></soap12:Header><soap12:Body><cteDadosMsg "
            "xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">" +
                status.DadosMsg + "</cteDadosMsg></soap12:Body></soap12:Envelope>");

  EXPECT_EQ(status.versao, "3.00");
  EXPECT_EQ(status.cStat, 107);
  EXPECT_EQ(status.xMotivo, "Servico em Operacao");
  EXPECT_EQ(status.verAplic, "SP-CTe-01");
  EXPECT_EQ(status.cUF, 35);
  EXPECT_EQ(status.tMed, 1);
  EXPECT_EQ(util::format_br_datetime(status.dhRecbto), "15/12/2026 10:20:30");
  EXPECT_EQ(status.RespostaServico, k_ret_status_cte);
  // The answer is saved too, so only one of the files ending in "-sta.xml" is the request.
  EXPECT_EQ(engine.ArquivosTerminadosEm("-ped-sta.xml"), 1);
  EXPECT_EQ(engine.ArquivosTerminadosEm("-sta.xml"), 2); // "-ped-sta.xml" ends in "-sta.xml" too
}

// Success is decided per model: for CT-e, 107 and 113 succeed and 108 does not, while 113 fails
// for MDF-e.
TEST(StatusServico, SuccessCodesDifferByModel) {
  const struct {
    const char* why;
    const TDescricaoStatus& descricao;
    const TModeloWS& modelo;
    int cStat;
    bool sucesso;
  } k_casos[] = {
      {"CT-e 107", DescricaoStatusCTe(), k_modelo_cte, 107, true},
      {"CT-e 113 (contingency scheduled) counts", DescricaoStatusCTe(), k_modelo_cte, 113, true},
      {"CT-e 108 (paralysed)", DescricaoStatusCTe(), k_modelo_cte, 108, false},
      {"MDF-e 113 does not count", DescricaoStatusMDFe(), k_modelo_mdfe, 113, false},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    // Comparing addresses works because each case binds a reference to the global model object;
    // the engine gets that model's name and service-table name.
    FakeEngine engine(&c.modelo == &k_modelo_cte ? "CTe" : "MDFe",
                      &c.modelo == &k_modelo_cte ? "CTeServicos" : "MDFeServicos");
    // The answer wrapper is named after the description's first ElementosResposta, so it fits
    // either model; the body holds only cStat.
    engine.Resposta = RespostaSoap(std::string(c.descricao.ElementosResposta[0]),
                                   "<cStat>" + std::to_string(c.cStat) + "</cStat>");
    TStatusServico status(engine, c.modelo, c.descricao);
    EXPECT_EQ(status.Processar(), c.sucesso);
    // cStat is filled in even when Processar returns false, so an unsuccessful code is reported by
    // the return value, not by an exception.
    EXPECT_EQ(status.cStat, c.cStat);
  }
}

TEST(StatusServico, NFeHasNoHeaderAndTakesNamespaceFromTheTable) {
  FakeEngine engine("NFCe", "NFeServicos");
  // NFC-e 4.00 for MG; the namespace comes from this engine setting while the WSDL namespace in
  // Servico comes from the table.
  engine.Namespace = "http://www.portalfiscal.inf.br/nfe";
  engine.Versao = 4.0;
  engine.Uf = "MG";
  engine.UfCodigo = 31;
  // Answer in another letter case and prefix, as some authorities send.
  engine.Resposta =
      "<env:Envelope xmlns:env=\"x\"><env:Body><ns2:NFERESULTMSG xmlns:ns2=\"y\">"
      "<retConsStatServ versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
      "<cStat>107</cStat><xMotivo>Servi&#231;o em Opera&#xE7;&#xE3;o</xMotivo><cUF>31</cUF>"
      "</retConsStatServ></ns2:NFERESULTMSG></env:Body></env:Envelope>";
  TStatusServico status(engine, k_modelo_nfe, DescricaoStatusNFe());
  EXPECT_TRUE(status.Processar());
  valida_schema(status.DadosMsg, "NFe/consStatServ_v4.00.xsd");
  // For NF-e, cUF sits in the body between tpAmb and xServ, since there is no header to carry it.
  EXPECT_NE(status.DadosMsg.find("<tpAmb>2</tpAmb><cUF>31</cUF><xServ>STATUS</xServ>"),
            std::string::npos);
  // No "Header" text anywhere in the envelope, not just no header element.
  EXPECT_EQ(engine.EnvelopeEnviado.find("Header"), std::string::npos);
  EXPECT_EQ(engine.UrlEnviada, "https://hnfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4");
  EXPECT_EQ(status.Servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
  // Decimal and hexadecimal character references are both decoded into UTF-8 text.
  EXPECT_EQ(status.xMotivo, "Serviço em Operação");
}

TEST(StatusServico, FailuresCarryTheServiceMessage) {
  // Every failure below except the missing address starts with this prefix followed by the
  // specific reason.
  const std::string k_prefixo =
      "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";
  {
    SCOPED_TRACE("transport failure: request saved, no answer file");
    FakeEngine engine;
    // The request file is written before sending, so a transport failure leaves exactly that one
    // file.
    engine.FalhaTransporte = "Erro Interno: 7\r\nErro HTTP: 0\r\nURL: x";
    TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
    EXPECT_EQ(erro_de(status), k_prefixo + engine.FalhaTransporte);
    EXPECT_EQ(engine.ArquivosTerminadosEm("-ped-sta.xml"), 1);
    EXPECT_EQ(engine.Arquivos.size(), 1u);
  }
  {
    SCOPED_TRACE("a 200 answer that is not SOAP");
    FakeEngine engine;
    // An answer without the expected SOAP result is reported with its raw body after the fixed
    // message.
    engine.Resposta = "<html>gateway</html>";
    TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
    EXPECT_EQ(erro_de(status),
              k_prefixo + "Erro ao obter resposta do webservice.\r\n<html>gateway</html>");
  }
  {
    SCOPED_TRACE("expired certificate: nothing is sent");
    FakeEngine engine;
    // The certificate's expiry is checked before anything is sent, and the date in the message is
    // formatted as day/month/year.
    engine.VerificarValidade = true;
    engine.Vencimento = util::EncodeDateTime({2020, 3, 31, 23, 59, 59, 0});
    TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
    EXPECT_EQ(erro_de(status),
              k_prefixo + "Data de Validade do Certificado já expirou: 31/03/2020");
    EXPECT_EQ(engine.Envios, 0);
  }
  {
    SCOPED_TRACE("no certificate (or another emitter's): the reason, nothing saved or sent");
    FakeEngine engine;
    // A certificate failure is raised before the request file is written as well as before
    // sending.
    engine.FalhaCertificado = "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !";
    TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
    EXPECT_EQ(erro_de(status), k_prefixo + engine.FalhaCertificado);
    EXPECT_TRUE(engine.Arquivos.empty());
    EXPECT_EQ(engine.Envios, 0);
  }
  {
    SCOPED_TRACE("no address: the table's message, nothing saved");
    FakeEngine engine;
    // No section exists for this state, so the table's error (section CTe_XX_H, H for
    // homologation) is thrown without the service prefix, before any file is written.
    engine.Uf = "XX";
    TStatusServico status(engine, k_modelo_cte, DescricaoStatusCTe());
    EXPECT_EQ(erro_de(status), "Sessão \"CTe_XX_H\", não encontrada no arquivo \"CTeServicos\"");
    EXPECT_TRUE(engine.Arquivos.empty());
  }
}

namespace {
// A 44-digit access key; the event Id in the cancellation test is built as "ID" plus event type,
// this key and a two-digit sequence.
const std::string k_chave_mg = "31220911452823000174570010000031541000031546";

std::string amostra(const std::string& nome) {
  return test::read_file(test::shared_dir() / "samples" / nome);
}

// Drops a leading XML declaration so a sample file can be embedded inside a SOAP body; rfind with
// position 0 is a prefix test, and XML without a declaration is returned unchanged.
std::string sem_declaracao(std::string xml) {
  if (xml.rfind("<?xml", 0) == 0)
    xml.erase(0, xml.find("?>") + 2);
  return xml;
}
} // namespace

TEST(ConsultaSituacao, KeyStateChoosesTheSectionAndEventsAreRead) {
  // The state used for the address and cUF is taken from the key, not from the engine, so MG's
  // address and cUF 31 are expected below.
  FakeEngine engine; // configured for SP
  engine.Resposta = RespostaSoap(
      "cteConsultaCTResult", sem_declaracao(amostra("retConsSitCTe-autorizado-com-eventos.xml")));
  TConsultaSituacao consulta(engine, k_modelo_cte, DescricaoSituacaoCTe());
  // The "CTe" prefix and surrounding spaces are removed; the saved file names below contain the
  // bare key.
  consulta.SetChave(" CTe" + k_chave_mg + " ");
  EXPECT_TRUE(consulta.Processar());

  valida_schema(consulta.DadosMsg, "CTe/consSitCTe_v3.00.xsd");
  EXPECT_EQ(engine.UrlEnviada, "https://hcte.fazenda.mg.gov.br/cte/services/CteConsulta");
  EXPECT_NE(engine.EnvelopeEnviado.find("<cUF>31</cUF>"), std::string::npos);
  EXPECT_EQ(consulta.cStat, 100);
  EXPECT_EQ(consulta.Protocolo, "131221326140680");
  EXPECT_EQ(consulta.ProtocoloDocumento.digVal, "n37GZEJP6Fca1Je18KuobRJuyT4=");
  EXPECT_EQ(util::format_br_datetime(consulta.DhRecbto), "01/09/2022 09:42:07");
  // ASSERT so the indexed reads below never go out of range; events keep the order they have in
  // the answer.
  ASSERT_EQ(consulta.EventosRetornados.size(), 2u);
  EXPECT_EQ(consulta.EventosRetornados[0].tpEvento, "310610");
  EXPECT_EQ(consulta.EventosRetornados[1].tpEvento, "110110");
  // "key-ped-sit.xml" does not end in "key-sit.xml", so each count picks out exactly one file: the
  // request and the answer.
  EXPECT_EQ(engine.ArquivosTerminadosEm(k_chave_mg + "-ped-sit.xml"), 1);
  EXPECT_EQ(engine.ArquivosTerminadosEm(k_chave_mg + "-sit.xml"), 1);
  // Without ExtrairEventos, no event file.
  EXPECT_EQ(engine.ArquivosTerminadosEm("-procEventoCTe.xml"), 0);
}

TEST(ConsultaSituacao, CancellationEventWinsOverTheAuthorisation) {
  FakeEngine engine;
  const std::string resposta =
      "<retConsSitCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
      "<verAplic>x</verAplic><cStat>101</cStat><xMotivo>Cancelamento de CT-e "
      "homologado</xMotivo><cUF>35</cUF>"
      "<protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>x</verAplic><chCTe>" +
      k_chave_mg +
      "</chCTe><dhRecbto>2026-01-02T10:00:00-03:00</dhRecbto><nProt>135000000000001</nProt>"
      "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do "
      "CT-e</xMotivo></infProt></protCTe>"
      "<procEventoCTe versao=\"3.00\"><eventoCTe versao=\"3.00\"><infEvento Id=\"ID110111" +
      k_chave_mg + "01\"><cOrgao>31</cOrgao><tpAmb>2</tpAmb><CNPJ>11452823000174</CNPJ><chCTe>" +
      k_chave_mg +
      "</chCTe><dhEvento>2026-01-03T08:00:00-03:00</dhEvento><tpEvento>110111</"
      "tpEvento><nSeqEvento>1</nSeqEvento>"
      "</infEvento></eventoCTe><retEventoCTe "
      "versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat>"
      "<xMotivo>Evento registrado e vinculado a CT-e</xMotivo><tpEvento>110111</tpEvento>"
      "<dhRegEvento>2026-01-03T08:00:05-03:00</dhRegEvento><nProt>135000000000002</nProt></"
      "infEvento>"
      "</retEventoCTe></procEventoCTe></retConsSitCTe>";
  engine.Resposta = RespostaSoap("cteConsultaCTResult", resposta);
  TConsultaSituacao consulta(engine, k_modelo_cte, DescricaoSituacaoCTe());
  consulta.SetChave(k_chave_mg);
  // Turning this on makes each procEventoCTe of the answer be saved as its own file.
  consulta.ExtrairEventos = true;
  EXPECT_TRUE(consulta.Processar());
  // Protocol, receipt time and message come from the cancellation's retEventoCTe, while
  // ProtocoloDocumento still holds the authorisation's protCTe.
  EXPECT_EQ(consulta.Protocolo, "135000000000002");
  EXPECT_EQ(util::format_br_datetime(consulta.DhRecbto), "03/01/2026 08:00:05");
  EXPECT_EQ(consulta.Mensagem, "Evento registrado e vinculado a CT-e");
  EXPECT_EQ(consulta.ProtocoloDocumento.nProt, "135000000000001");
  // The event file is named after type, key and sequence, in the event folder.
  const std::string nome =
      "eventos/110111/11452823000174/110111" + k_chave_mg + "01-procEventoCTe.xml";
  ASSERT_EQ(engine.Arquivos.count(nome), 1u);
  // The saved event has the CT-e namespace declared on its root, since inside the answer it only
  // inherited it from retConsSitCTe.
  EXPECT_EQ(
      engine.Arquivos[nome].rfind(
          "<procEventoCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe",
          0),
      0u);
}

TEST(ConsultaSituacao, InvalidKeyIsRefusedBeforeAnyExchange) {
  FakeEngine engine;
  TConsultaSituacao consulta(engine, k_modelo_cte, DescricaoSituacaoCTe());
  try {
    // A key of the wrong length is rejected by SetChave itself, so Processar is never reached.
    consulta.SetChave("3122");
    FAIL() << "accepted";
  } catch (const dfe::EDFeException& e) {
    EXPECT_STREQ(e.what(), "Chave \"3122\" inválida.");
  }
  EXPECT_EQ(engine.Envios, 0);
}

TEST(ConsultaCadastro, ReadsTheRegistryAnswer) {
  FakeEngine engine("NFe", "NFeServicos");
  engine.Namespace = "http://www.portalfiscal.inf.br/nfe";
  engine.Versao = 4.0;
  // The sample is already a whole SOAP answer, so it is used without RespostaSoap.
  engine.Resposta = amostra("soap-retConsCad-nfe-SP.xml");
  TConsultaCadastro cad(engine, k_modelo_nfe, DescricaoCadastroNFe());
  cad.SetCNPJ("00822602000111");
  cad.UF = "SP";
  EXPECT_TRUE(cad.Processar());
  valida_schema(cad.DadosMsg, "NFe/consCad_v2.00.xsd");
  // The registry request is version 2.00 even though the engine is set to 4.0, because the table
  // keys the registry service at 2.00.
  EXPECT_EQ(cad.DadosMsg,
            "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
            "<xServ>CONS-CAD</xServ><UF>SP</UF><CNPJ>00822602000111</CNPJ></infCons></ConsCad>");
  EXPECT_EQ(engine.UrlEnviada,
            "https://homologacao.nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx");
  EXPECT_EQ(cad.RetConsCad.cStat, 111);
  ASSERT_EQ(cad.RetConsCad.InfCad.size(), 1u);
  const auto& i = cad.RetConsCad.InfCad[0];
  EXPECT_EQ(i.IE, "888889114119");
  EXPECT_EQ(i.xNome, "FAKE SISTEMAS E EQUIPAMENTOS LTDA - ME");
  EXPECT_EQ(i.xRegApur, "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
  EXPECT_EQ(i.cSit, 1);
  EXPECT_EQ(i.indCredCTe, 4);
  EXPECT_EQ(cad.RetConsCad.CNPJ, "00822602000111");
}

TEST(ConsultaCadastro, InputsAndEmptyAnswer) {
  FakeEngine engine; // CT-e engine
  engine.Resposta = RespostaSoap(
      "consultaCadastro4Result",
      "<retConsCad versao=\"2.00\"><infCons><cStat>259</cStat>"
      "<xMotivo>Rejeicao: CNPJ da consulta nao cadastrado</xMotivo></infCons></retConsCad>");
  // The version returned here replaces the one the table found.
  engine.Refinar = [](double) { return 2.0; }; // the CT-e schema folder holds consCad 2.00
  TConsultaCadastro cad(engine, k_modelo_cte, DescricaoCadastroCTe());
  cad.SetCNPJ("11222333000181");
  cad.SetIE("123456789");
  EXPECT_EQ(cad.CNPJ(), "11222333000181"); // setting IE after CNPJ keeps both
  // cStat 259 makes Processar return false without throwing.
  EXPECT_FALSE(cad.Processar());
  EXPECT_NE(cad.DadosMsg.find("<UF>SP</UF><IE>123456789</IE></infCons>"),
            std::string::npos); // only the IE
  valida_schema(cad.DadosMsg, "CTe/consCad_v2.00.xsd");
  EXPECT_EQ(cad.Servico, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4");
  // An infCons without infCad data still yields one entry, with empty fields.
  ASSERT_EQ(cad.RetConsCad.InfCad.size(), 1u);
  EXPECT_EQ(cad.RetConsCad.InfCad[0].xNome, "");
  // SetCPF clears both IE and CNPJ, unlike SetIE, which left the CNPJ in place.
  cad.SetCPF("12345678909");
  EXPECT_EQ(cad.IE(), "");
  EXPECT_EQ(cad.CNPJ(), "");
}

// For MT the body wraps nfeDadosMsg in a consultaCadastro element, both in the service's WSDL
// namespace.
TEST(ConsultaCadastro, MatoGrossoGetsTheWrappedBody) {
  FakeEngine engine("NFe", "NFeServicos");
  engine.Namespace = "http://www.portalfiscal.inf.br/nfe";
  engine.Versao = 4.0;
  engine.Resposta = RespostaSoap(
      "nfeResultMsg",
      "<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat></infCons></retConsCad>");
  TConsultaCadastro cad(engine, k_modelo_nfe, DescricaoCadastroNFe());
  cad.UF = "MT";
  cad.SetCPF("12345678909");
  EXPECT_TRUE(cad.Processar());
  const std::string& env = engine.EnvelopeEnviado;
  // The whole envelope is printed on failure, because the expected fragment is only part of it.
  EXPECT_NE(env.find("<soap12:Body><consultaCadastro xmlns=\"" + cad.Servico +
                     "\"><nfeDadosMsg xmlns=\"" + cad.Servico + "\"><ConsCad"),
            std::string::npos)
      << env;
}
