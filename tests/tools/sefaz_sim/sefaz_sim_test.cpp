// sefaz-sim over HTTPS: client certificates, the query services, request
// checks, state across restarts and the fault profiles.

#include "tools/sefaz_sim/sim_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using namespace simtest;

namespace {

// These namespaces serve as the SOAP action of each envelope; sending the situation one to the
// status path gives the "another service" fault case.
const std::string k_cte_status_wsdl = "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico";
const std::string k_cte_sit_wsdl = "http://www.portalfiscal.inf.br/cte/wsdl/CteConsulta";
const std::string k_mdfe_sit_wsdl = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta";

// The header's cUF is "35" and the layout 3.00; xServ is a parameter so a value outside the schema
// can draw 215.
std::string cte_status_request(const std::string& xServ = "STATUS") {
  return envelope("cteCabecMsg", k_cte_status_wsdl, "35", "cteDadosMsg",
                  "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>" +
                      xServ + "</xServ></consStatServCte>");
}

// `request` with the SOAP header's cUF replaced by `cUF`.
std::string replace_header_cuf(std::string request, const std::string& cUF) {
  // Replaces the text of the first <cUF> in the envelope, which is the header's because
  // consStatServCte has no cUF of its own; 5 is the length of "<cUF>", so "<cUF>35</cUF>" with
  // "31" becomes "<cUF>31</cUF>".
  const auto at = request.find("<cUF>");
  return request.replace(at + 5, request.find("</cUF>", at) - at - 5, cUF);
}

std::string cte_situation_request(const std::string& key) {
  // The header's cUF is taken from the key's first two characters, so header and key agree on the
  // state.
  return envelope("cteCabecMsg", k_cte_sit_wsdl, key.substr(0, 2), "cteDadosMsg",
                  "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                  "<xServ>CONSULTAR</xServ><chCTe>" + key + "</chCTe></consSitCTe>");
}

fs::path schema(const std::string& relative) { return test::shared_dir() / "schemas" / relative; }
fs::path sample(const std::string& relative) { return test::shared_dir() / "samples" / relative; }

// The derived processed CT-e of the shared samples (authorised, homologation).
const std::string k_cte_key = "41181028796029000140570260000000081486169211";
// Keys of the MDF-e and NF-e samples seeded below; the CT-e sample's key starts with "41", the cUF
// its answer is expected to carry.
const std::string k_mdfe_key = "24201201243220000109580010000010891973448530";
const std::string k_nfe_key = "43180906929383000163550010000000261000010301";

// The PKI is built once per suite and shared, while each test has its own m_dir, so every
// simulator gets a state folder of its own.
class SefazSim : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // s_dir is made before s_pki because the PKI lives inside that folder.
    s_dir = std::make_unique<test::TempDir>();
    s_pki = std::make_unique<Pki>(s_dir->path() / "pki");
  }
  static void TearDownTestSuite() {
    // Reset in reverse order so the PKI is gone before its folder is removed.
    s_pki.reset();
    s_dir.reset();
  }
  static const Pki& pki() { return *s_pki; }

  test::TempDir m_dir;
  fs::path state() const { return m_dir.path() / "state"; }

private:
  static std::unique_ptr<test::TempDir> s_dir;
  static std::unique_ptr<Pki> s_pki;
};
std::unique_ptr<test::TempDir> SefazSim::s_dir;
std::unique_ptr<Pki> SefazSim::s_pki;

TEST_F(SefazSim, RequiresAClientCertificateFromItsCa) {
  SimProcess sim(pki(), state());
  const auto url = sim.url("/cte/CTeStatusServico");

  // Without a client certificate, and below with one from another CA, the connection fails: curl
  // reports an error and no HTTP status arrives.
  const auto none = post(pki(), url, cte_status_request(), ClientCert::none);
  EXPECT_NE(none.curl_code, 0);
  EXPECT_EQ(none.status, 0) << "no HTTP answer without a client certificate";

  const auto stranger = post(pki(), url, cte_status_request(), ClientCert::stranger);
  EXPECT_NE(stranger.curl_code, 0);
  EXPECT_EQ(stranger.status, 0) << "no HTTP answer for a certificate of another CA";

  // The certificate issued by the simulator's CA gets through and the status service answers 107.
  const auto ok = post(pki(), url, cte_status_request());
  ASSERT_EQ(ok.curl_code, 0);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(element_text(ok.body, "cStat"), "107");
}

TEST_F(SefazSim, StatusOfEachModelInItsPublishedLayout) {
  SimProcess sim(pki(), state());
  // Each row names the path, the request, the SOAP result wrapper, the root of the answer inside
  // it and the schema that answer must satisfy.
  const struct {
    const char* why;
    std::string path, request, result, answer_root;
    fs::path answer_schema;
  } cases[] = {
      {"CT-e", "/cte/CTeStatusServico", cte_status_request(), "cteStatusServicoCTResult", "retConsStatServCte",
       schema("CTe/retConsStatServCTe_v3.00.xsd")},
      {"MDF-e", "/mdfe/MDFeStatusServico",
       envelope("mdfeCabecMsg", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico", "35", "mdfeDadosMsg",
                "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                "<xServ>STATUS</xServ></consStatServMDFe>"),
       "mdfeStatusServicoMDFResult", "retConsStatServMDFe", schema("MDFe/retConsStatServMDFe_v3.00.xsd")},
      {"NF-e 4.00, no SOAP header", "/nfe/NFeStatusServico4",
       envelope("", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", "", "nfeDadosMsg",
                "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                "<cUF>43</cUF><xServ>STATUS</xServ></consStatServ>"),
       "nfeResultMsg", "retConsStatServ", schema("NFe/retConsStatServ_v4.00.xsd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = post(pki(), sim.url(c.path), c.request);
    ASSERT_EQ(r.status, 200) << r.body;
    // The wrapper is checked first so that, when it is missing, the failure shows the whole body
    // instead of an empty answer.
    const std::string result = element_xml(r.body, c.result);
    ASSERT_FALSE(result.empty()) << r.body;
    const std::string answer = element_xml(result, c.answer_root);
    EXPECT_EQ(element_text(answer, "cStat"), "107");
    EXPECT_EQ(element_text(answer, "xMotivo"), "Serviço em Operação");
    EXPECT_EQ(element_text(answer, "tpAmb"), "2");
    std::string errors;
    EXPECT_TRUE(validates(answer, c.answer_schema, &errors)) << errors << "\n" << answer;
  }
  // The NF-e answer names the state asked in the message itself.
  const auto nfe = post(pki(), sim.url("/nfe/NFeStatusServico4"), cases[2].request);
  EXPECT_EQ(element_text(nfe.body, "cUF"), "43");
}

TEST_F(SefazSim, ChecksEveryRequestBeforeAnswering) {
  SimProcess sim(pki(), state());
  // One simulator handles every row; an empty cStat means a SOAP fault is expected, any other
  // value an answer in retConsStatServCte.
  const struct {
    const char* why;
    std::string path, body;
    long http;
    std::string cStat; // "" when a SOAP fault is expected
  } cases[] = {
      {"schema-invalid message is rejected 215", "/cte/CTeStatusServico", cte_status_request("ESTADO"), 200, "215"},
      {"message version without schema is rejected 239", "/cte/CTeStatusServico",
       envelope("cteCabecMsg", k_cte_status_wsdl, "35", "cteDadosMsg",
                "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"9.99\"><tpAmb>2</tpAmb>"
                "<xServ>STATUS</xServ></consStatServCte>", "9.99"),
       200, "239"},
      {"header versaoDados differing from the message is rejected 239", "/cte/CTeStatusServico",
       envelope("cteCabecMsg", k_cte_status_wsdl, "35", "cteDadosMsg",
                "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                "<xServ>STATUS</xServ></consStatServCte>", "4.00"),
       200, "239"},
      {"missing cteCabecMsg is rejected 242", "/cte/CTeStatusServico",
       envelope("", k_cte_status_wsdl, "", "cteDadosMsg",
                "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                "<xServ>STATUS</xServ></consStatServCte>"),
       200, "242"},
      {"body for another service is a SOAP fault", "/cte/CTeStatusServico",
       envelope("cteCabecMsg", k_cte_sit_wsdl, "35", "cteDadosMsg", "<x/>"), 500, ""},
      {"text that is not XML is a SOAP fault", "/cte/CTeStatusServico", "<soap12:Envelope", 500, ""},
      {"SOAP 1.1 envelope is a SOAP fault", "/cte/CTeStatusServico",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>", 500, ""},
      {"unknown path", "/cte/NaoExiste", cte_status_request(), 404, ""},
      // The header cUF against the section the address stands for (manual
      // rules C03 and C04 of the control data of each call).
      {"MG's section refuses a header of SP with 410", "/cte/CTeStatusServico?secao=MG", cte_status_request(), 200,
       "410"},
      {"MG's section serves MG", "/cte/CTeStatusServico?secao=MG",
       replace_header_cuf(cte_status_request(), "31"), 200, "107"},
      {"SP's section serves the states SVSP authorises", "/cte/CTeStatusServico?secao=SP",
       replace_header_cuf(cte_status_request(), "26"), 200, "107"},
      {"SVC-SP does not serve SP: 513", "/cte/CTeStatusServico?secao=SVC-SP", cte_status_request(), 200, "513"},
      {"SVC-SP serves MG", "/cte/CTeStatusServico?secao=SVC-SP", replace_header_cuf(cte_status_request(), "31"), 200,
       "107"},
      {"a section the simulator does not know checks nothing", "/cte/CTeStatusServico?secao=XX",
       cte_status_request(), 200, "107"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = post(pki(), sim.url(c.path), c.body);
    // ASSERT because every row, fault rows included, must get an HTTP reply; without one the other
    // checks mean nothing.
    ASSERT_EQ(r.curl_code, 0);
    EXPECT_EQ(r.status, c.http) << r.body;
    if (c.cStat.empty()) {
      EXPECT_FALSE(element_xml(r.body, "Fault").empty()) << r.body;
    } else {
      EXPECT_EQ(element_text(r.body, "cStat"), c.cStat) << r.body;
      // Only 410 and 513 also have their exact xMotivo checked.
      if (c.cStat == "410") {
        EXPECT_EQ(element_text(r.body, "xMotivo"), "Rejeição: UF informada no campo cUF não é atendida pelo WebService");
      }
      if (c.cStat == "513") {
        EXPECT_EQ(element_text(r.body, "xMotivo"), "Rejeicao: UF nao atendida pela SVC-SP");
      }
      // Rejections are validated too, so 215, 239, 242, 410 and 513 have to come back in the
      // published answer layout just like 107.
      std::string errors;
      EXPECT_TRUE(validates(element_xml(r.body, "retConsStatServCte"), schema("CTe/retConsStatServCTe_v3.00.xsd"),
                            &errors))
          << errors;
    }
  }
}

// SOAP 1.2 over HTTP (RFC 3902): the media type application/soap+xml, each
// parameter once, charset utf-8, the action a quoted URI. Anything else is
// refused 415 before a service reads the message.
TEST_F(SefazSim, RefusesAMalformedSoapContentType) {
  SimProcess sim(pki(), state());
  const struct { const char* why; std::string type; long http; } cases[] = {
      {"charset once", "application/soap+xml; charset=utf-8", 200},
      {"the action as a parameter", "application/soap+xml; charset=utf-8; action=\"" + k_cte_status_wsdl + "\"", 200},
      {"charset twice", "application/soap+xml; charset=utf-8; charset=utf-8", 415},
      {"the SOAP 1.1 media type", "text/xml; charset=utf-8", 415},
      {"another charset", "application/soap+xml; charset=iso-8859-1", 415},
      {"an action not quoted", "application/soap+xml; action=" + k_cte_status_wsdl, 415},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The fifth argument of post is the wait in milliseconds (300 gives up against a 1500 ms delay
    // in the slow-profile case) and the sixth the Content-Type header sent.
    const auto r = post(pki(), sim.url("/cte/CTeStatusServico"), cte_status_request(), ClientCert::ca, 30000, c.type);
    EXPECT_EQ(r.status, c.http) << r.body;
    // Accepted types reach the service and get 107; refused ones get a SOAP fault body.
    if (c.http == 200) EXPECT_EQ(element_text(r.body, "cStat"), "107") << r.body;
    else EXPECT_FALSE(element_xml(r.body, "Fault").empty()) << r.body;
  }
}

TEST_F(SefazSim, SituationOfSeededAndUnknownDocuments) {
  // --seed may repeat; the three seeds load one processed document for each model.
  SimProcess sim(pki(), state(),
                 {"--seed", sample("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml").string(),
                  "--seed", sample("derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml").string(),
                  "--seed", sample("nfe-procNFe-4.00.xml").string()});

  const auto cte = post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_situation_request(k_cte_key));
  const std::string cte_answer = element_xml(cte.body, "retConsSitCTe");
  EXPECT_EQ(element_text(cte_answer, "cStat"), "100");
  EXPECT_EQ(element_text(element_xml(cte_answer, "protCTe"), "nProt"), "141180000090673");
  // 41 matches the first two characters of k_cte_key.
  EXPECT_EQ(element_text(cte_answer, "cUF"), "41");
  std::string errors;
  EXPECT_TRUE(validates(cte_answer, schema("CTe/retConsSitCTe_v3.00.xsd"), &errors)) << errors;

  const auto mdfe = post(pki(), sim.url("/mdfe/MDFeConsultaProtocolo"),
                         envelope("mdfeCabecMsg", k_mdfe_sit_wsdl, "24", "mdfeDadosMsg",
                                  "<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                  "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + k_mdfe_key +
                                      "</chMDFe></consSitMDFe>"));
  const std::string mdfe_answer = element_xml(mdfe.body, "retConsSitMDFe");
  EXPECT_EQ(element_text(mdfe_answer, "cStat"), "100");
  // The same errors string is handed to each validation in turn.
  EXPECT_TRUE(validates(mdfe_answer, schema("MDFe/retConsSitMDFe_v3.00.xsd"), &errors)) << errors;

  const auto nfe = post(pki(), sim.url("/nfe/NFeConsultaProtocolo4"),
                        envelope("", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4", "", "nfeDadosMsg",
                                 "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                 "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + k_nfe_key + "</chNFe></consSitNFe>"));
  const std::string nfe_answer = element_xml(nfe.body, "retConsSitNFe");
  EXPECT_EQ(element_text(nfe_answer, "cStat"), "100");
  EXPECT_EQ(element_text(nfe_answer, "chNFe"), k_nfe_key);
  EXPECT_TRUE(validates(nfe_answer, schema("NFe/retConsSitNFe_v4.00.xsd"), &errors)) << errors;

  // Keys of documents it never saw, and keys that fail the key checks.
  const auto with_dv = [](const std::string& first43) {
    int sum = 0, weight = 2;
    for (auto it = first43.rbegin(); it != first43.rend(); ++it, weight = weight == 9 ? 2 : weight + 1)
      sum += (*it - '0') * weight;
    return first43 + std::to_string(sum % 11 < 2 ? 0 : 11 - sum % 11);
  };
  // A key with a correct check digit that nothing seeded; each row below changes one field of it
  // and recomputes the digit, so each trips only the check its reason names.
  const std::string unknown = with_dv("3524011122233300018157001000000001100000001");
  const struct {
    const char* why;
    std::string key, cStat;
  } keys[] = {
      {"unknown key", unknown, "217"},
      {"wrong check digit", unknown.substr(0, 43) + std::to_string((unknown[43] - '0' + 1) % 10), "236"},
      {"unknown state code", with_dv("9924011122233300018157001000000001100000001"), "610"},
      {"month 13", with_dv("3524131122233300018157001000000001100000001"), "593"},
      {"emitter CNPJ with a wrong check digit", with_dv("3524011122233300018257001000000001100000001"), "594"},
      {"MDF-e key at the CT-e service", with_dv("3524011122233300018158001000000001100000001"), "595"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.why);
    const auto r = post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_situation_request(k.key));
    const std::string answer = element_xml(r.body, "retConsSitCTe");
    EXPECT_EQ(element_text(answer, "cStat"), k.cStat) << r.body;
    // None of these keys may come back with a protCTe.
    EXPECT_TRUE(element_xml(answer, "protCTe").empty());
  }
}

// --nested-protocol: the protCTe / protMDFe wrapper of retConsSit* holds the
// protocol element of the document's version (the schema's xs:any), which
// holds infProt; the answer still passes the official schema.
TEST_F(SefazSim, SituationWithTheNestedProtocolWrapper) {
  // Besides --nested-protocol, the seeds are the same CT-e and MDF-e as in the test above.
  SimProcess sim(pki(), state(),
                 {"--nested-protocol", "--seed",
                  sample("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml").string(), "--seed",
                  sample("derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml").string()});
  std::string errors;
  const auto cte = post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_situation_request(k_cte_key));
  const std::string cte_answer = element_xml(cte.body, "retConsSitCTe");
  EXPECT_TRUE(validates(cte_answer, schema("CTe/retConsSitCTe_v3.00.xsd"), &errors)) << errors;
  // The inner element: from the second opening tag to the outer one's closing tag.
  const auto inner_of = [](const std::string& outer, const std::string& name) {
    // Searching from position 1 skips the outer opening tag and rfind finds the outer closing tag,
    // so "<protCTe><protCTe>x</protCTe></protCTe>" yields "<protCTe>x</protCTe>"; the result is
    // empty when either tag is missing or they are out of order.
    const auto at = outer.find("<" + name, 1), end = outer.rfind("</" + name + ">");
    return at == std::string::npos || end == std::string::npos || end < at ? std::string()
                                                                            : outer.substr(at, end - at);
  };
  const std::string outer = element_xml(cte_answer, "protCTe");
  const std::string inner = inner_of(outer, "protCTe");
  ASSERT_FALSE(inner.empty()) << outer;
  EXPECT_EQ(element_text(element_xml(inner, "infProt"), "nProt"), "141180000090673");

  const auto mdfe = post(pki(), sim.url("/mdfe/MDFeConsultaProtocolo"),
                         envelope("mdfeCabecMsg", k_mdfe_sit_wsdl, "24", "mdfeDadosMsg",
                                  "<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                                  "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + k_mdfe_key +
                                      "</chMDFe></consSitMDFe>"));
  const std::string mdfe_answer = element_xml(mdfe.body, "retConsSitMDFe");
  EXPECT_TRUE(validates(mdfe_answer, schema("MDFe/retConsSitMDFe_v3.00.xsd"), &errors)) << errors;
  const std::string inner_mdfe = inner_of(element_xml(mdfe_answer, "protMDFe"), "protMDFe");
  EXPECT_FALSE(element_text(inner_mdfe, "nProt").empty()) << mdfe_answer;
}

TEST_F(SefazSim, KeepsItsStateAcrossARestart) {
  {
    // This simulator is seeded and destroyed at the end of the block; the next one starts on the
    // same state() folder without --seed, so finding the CT-e shows its record outlived the
    // process.
    SimProcess sim(pki(), state(),
                   {"--seed", sample("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml").string()});
  }
  SimProcess again(pki(), state());
  const auto r = post(pki(), again.url("/cte/CTeConsultaProtocolo"), cte_situation_request(k_cte_key));
  EXPECT_EQ(element_text(r.body, "cStat"), "100") << r.body;
  // Only complete records are in the folder: no temporary file is left behind.
  for (const auto& entry : fs::recursive_directory_iterator(state()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(SefazSim, RegistryAnswersOneRecordForTheTaxpayerAsked) {
  SimProcess sim(pki(), state());
  // The registry request is layout 2.00, passed to the envelope as well, and asks state SP; `who`
  // supplies either a CNPJ or an IE.
  const auto ask = [&](const std::string& who) {
    return post(pki(), sim.url("/nfe/CadConsultaCadastro4"),
                envelope("", "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4", "", "nfeDadosMsg",
                         "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                         "<xServ>CONS-CAD</xServ><UF>SP</UF>" + who + "</infCons></ConsCad>", "2.00"));
  };
  const auto by_cnpj = ask("<CNPJ>11222333000181</CNPJ>");
  const std::string answer = element_xml(by_cnpj.body, "retConsCad");
  // 111 comes with an infCad whose CNPJ is the one asked.
  EXPECT_EQ(element_text(answer, "cStat"), "111");
  EXPECT_EQ(element_text(element_xml(answer, "infCad"), "CNPJ"), "11222333000181");
  std::string errors;
  EXPECT_TRUE(validates(answer, schema("NFe/retConsCad_v2.00.xsd"), &errors)) << errors << answer;

  const auto by_ie = ask("<IE>110042490114</IE>");
  EXPECT_EQ(element_text(element_xml(by_ie.body, "infCad"), "IE"), "110042490114");
  EXPECT_TRUE(validates(element_xml(by_ie.body, "retConsCad"), schema("NFe/retConsCad_v2.00.xsd"), &errors)) << errors;

  // The same CNPJ with its last digit changed is answered 258 with no infCad.
  const auto invalid = ask("<CNPJ>11222333000182</CNPJ>");
  EXPECT_EQ(element_text(invalid.body, "cStat"), "258");
  EXPECT_TRUE(element_xml(invalid.body, "infCad").empty());
}

TEST_F(SefazSim, FaultProfilesBehaveAsNamed) {
  // Each profile runs in its own block, so each simulator is destroyed before the next starts on
  // the same state folder.
  const auto url = [](const SimProcess& s) { return s.url("/cte/CTeStatusServico"); };
  {
    SimProcess sim(pki(), state(), {"--profile", "http500"});
    const auto r = post(pki(), url(sim), cte_status_request());
    EXPECT_EQ(r.status, 500);
    EXPECT_FALSE(element_xml(r.body, "Fault").empty()) << r.body;
  }
  {
    SimProcess sim(pki(), state(), {"--profile", "garbage"});
    const auto r = post(pki(), url(sim), cte_status_request());
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.body.empty());
    EXPECT_FALSE(validates(r.body, schema("CTe/retConsStatServCTe_v3.00.xsd"))) << "the body must not be XML";
    // Together with the non-empty check, a body without any '<' cannot be read as XML.
    EXPECT_EQ(r.body.find('<'), std::string::npos) << r.body;
  }
  {
    SimProcess sim(pki(), state(), {"--profile", "drop"});
    const auto r = post(pki(), url(sim), cte_status_request());
    // drop gives no HTTP reply at all: a curl error and status 0.
    EXPECT_NE(r.curl_code, 0);
    EXPECT_EQ(r.status, 0);
  }
  {
    SimProcess sim(pki(), state(), {"--profile", "reject"});
    const auto r = post(pki(), url(sim), cte_status_request());
    EXPECT_EQ(r.status, 200);
    // 999 still comes in an answer that passes the status schema.
    EXPECT_EQ(element_text(r.body, "cStat"), "999");
    std::string errors;
    EXPECT_TRUE(validates(element_xml(r.body, "retConsStatServCte"), schema("CTe/retConsStatServCTe_v3.00.xsd"), &errors))
        << errors;
  }
  {
    // A client that waits less than the delay gives up; one that waits gets the answer.
    SimProcess sim(pki(), state(), {"--profile", "slow", "--delay-ms", "1500"});
    // A 300 ms wait against the 1500 ms delay gives up; the next post omits the wait argument and
    // gets 107.
    const auto impatient = post(pki(), url(sim), cte_status_request(), ClientCert::ca, 300);
    EXPECT_NE(impatient.curl_code, 0);
    const auto patient = post(pki(), url(sim), cte_status_request());
    EXPECT_EQ(element_text(patient.body, "cStat"), "107");
  }
}

} // namespace
