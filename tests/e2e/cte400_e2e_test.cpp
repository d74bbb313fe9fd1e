// CT-e 4.00 end to end (command line and HTTP against sefaz-sim): the
// synchronous receptions (one document per request, GZip + Base64, no SOAP
// header), their rejections and duplicates, a message the authority cannot
// decompress, and the voiding that 4.00 no longer has.

#include "e2e/sim_workspace.hpp"
#include "util/gzip_base64.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::HttpRun;
using e2e::Workspace;
using e2e::decoded;
using e2e::digits9;
using e2e::replace_all;
using e2e::sample;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
const std::vector<std::string> k_documento = {"X-Versao-Protocolo: 2"};
// The emitter of the 4.00 samples (an alphanumeric CNPJ).
constexpr const char* k_cnpj_amostra = "12ABC34501DE35";

// The signed 4.00 samples as documents of the test emitter numbered `n`
// (the program regenerates, signs and keys them again before sending).
std::string cte400_xml(int n, const std::string& cCT = "12345678") {
  return replace_all(replace_all(replace_all(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"), k_cnpj_amostra, k_cnpj),
                                 "<nCT>1234</nCT>", "<nCT>" + std::to_string(n) + "</nCT>"),
                     "<cCT>12345678</cCT>", "<cCT>" + cCT + "</cCT>");
}
std::string cte400_key(int n, const std::string& cCT = "12345678") {
  return e2e::with_check_digit("432612" + std::string(k_cnpj) + "57001" + digits9(n) + "1" + cCT);
}
std::string cteos400_xml(int n) {
  return replace_all(replace_all(sample("v4/cteOS67_v4.00_rtc_signed_testcert.xml"), k_cnpj_amostra, k_cnpj),
                     "<nCT>77</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cteos400_key(int n) {
  return e2e::with_check_digit("432612" + std::string(k_cnpj) + "67001" + digits9(n) + "111223344");
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string first(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

class CTe400E2E : public ::testing::Test {
protected:
  void start(const std::vector<std::string>& sim_options = {}) {
    const fs::path root = m_tmp.path() / "run";
    fs::create_directories(root / "work");
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", sim_options);
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }
  int requests(const std::string& path = "") const { return count("\n" + sim->log(), "\nPOST " + path); }
  fs::path write(const std::string& name, const std::string& content) const { return m_tmp.write(name, content); }
  std::string stored(const std::string& key) const {
    const fs::path file = ws->xml_dir() / (key + "-cte.xml");
    return fs::exists(file) ? test::read_file(file) : std::string();
  }
  static ::testing::AssertionResult valid(const std::string& xml, const std::string& xsd) {
    std::string errors;
    if (simtest::validates(xml, test::shared_dir() / "schemas" / xsd, &errors)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << xsd << ": " << errors << "\n" << xml.substr(0, 400);
  }

  test::TempDir m_tmp;

public:
  simtest::Pki pki{m_tmp.path() / "pki"};
  std::unique_ptr<simtest::SimProcess> sim;
  std::unique_ptr<Workspace> ws;
};

// A 4.00 CT-e goes alone to CTeRecepcaoSinc and a 4.00 CT-e OS to the 4.00
// CTeRecepcaoOS, through both front ends, answered with the fields of 3.00;
// the processed documents are saved under their keys and pass their 4.00
// schemas. Nothing goes to the batch services.
TEST_F(CTe400E2E, DocumentsAreAuthorizedOneRequestEachAndSavedValid) {
  start();
  const CliRun cli = ws->cli({"transmite-cte-xml", write("cte1.xml", cte400_xml(1)).string()});
  EXPECT_EQ(cli.field("cStat"), "100") << cli.text();
  EXPECT_EQ(cli.field("xMotivo"), "Autorizado o uso do CT-e");
  const std::string prot = cli.field("Protocolo");
  EXPECT_EQ(prot.size(), 15u) << cli.text();
  const std::string proc = stored(cte400_key(1));
  ASSERT_FALSE(proc.empty()) << cli.text();
  EXPECT_NE(proc.find("<cteProc versao=\"4.00\""), std::string::npos) << proc.substr(0, 200);
  EXPECT_EQ(first(proc, "<nProt>([0-9]+)</nProt>"), prot);
  EXPECT_EQ(count(proc, "<protCTe"), 1);
  EXPECT_TRUE(valid(proc, "CTe/procCTe_v4.00.xsd"));

  const HttpRun os = ws->post("/transmite-cte", cteos400_xml(5), k_documento);
  EXPECT_EQ(os.status, 200) << os.body;
  EXPECT_EQ(os.field("cstat"), "100") << os.body;
  const std::string proc_os = stored(cteos400_key(5));
  EXPECT_EQ(decoded(os.field("xml")), proc_os);
  EXPECT_NE(proc_os.find("<cteOSProc versao=\"4.00\""), std::string::npos) << proc_os.substr(0, 200);
  EXPECT_TRUE(valid(proc_os, "CTe/procCTeOS_v4.00.xsd"));

  EXPECT_EQ(requests("/cte/CTeRecepcaoSincV4"), 1) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoOSV4"), 1) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcao "), 0);
  EXPECT_EQ(requests("/cte/CTeRetRecepcao"), 0);
  // No SOAP header reached the simulator.
  EXPECT_EQ(count(sim->log(), "SOAP header ignored"), 0) << sim->log();

  // The same document again: a duplicate of itself, recovered with the
  // registered protocol; the saved document stays the same.
  const HttpRun again = ws->post("/transmite-cte", cte400_xml(1), k_documento);
  EXPECT_EQ(again.field("cstat"), "100") << again.body;
  EXPECT_EQ(again.field("protocolo"), prot);
  EXPECT_EQ(again.field("recuperado"), "S");
  EXPECT_EQ(stored(cte400_key(1)), proc);

  // The same number under another key: the authority's rejection (539) is
  // the answer, and no processed document exists under the refused key.
  const CliRun refused = ws->cli({"transmite-cte-xml", write("cte1b.xml", cte400_xml(1, "87654321")).string()});
  EXPECT_EQ(refused.field("cStat"), "539") << refused.text();
  EXPECT_NE(refused.field("xMotivo").find(cte400_key(1)), std::string::npos) << refused.text();
  EXPECT_EQ(stored(cte400_key(1, "87654321")).find("<cteProc"), std::string::npos);
}

// The authority's checks of the compressed message, seen on the wire: text
// that is not GZip + Base64 is refused with 244 in retCTe, and a message past
// the limit with 214; the answer is plain XML.
TEST_F(CTe400E2E, MessageThatDoesNotDecompressIsRefused) {
  start();
  const std::string wsdl = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";
  const struct {
    const char* why;
    std::string payload;
    const char* cStat;
  } k_casos[] = {
      {"not Base64", "isto nao e base64 !!!", "244"},
      {"Base64 of plain text", "PENUZT48L0NURT4=", "244"},
      {"past 512 Kbytes once inflated", util::gzip_base64_encode(std::string(600 * 1024, ' ')), "214"},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    const auto r = simtest::post(pki, sim->url("/cte/CTeRecepcaoSincV4"),
                                 simtest::envelope("", wsdl, "43", "cteDadosMsg", c.payload, "4.00"));
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("<retCTe"), std::string::npos) << r.body;
    EXPECT_EQ(simtest::element_text(r.body, "cStat"), c.cStat) << r.body;
  }
}

// 4.00 has no voiding: the command answers an Error and nothing is sent,
// through both front ends; with VersaoCTe 3.00 the batch path still runs.
TEST_F(CTe400E2E, VoidingIsRefusedWithoutARequestIn400) {
  start();
  const CliRun cli = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "300", "310"});
  EXPECT_NE(cli.field("Error").find("não existe no CT-e 4.00"), std::string::npos) << cli.text();
  EXPECT_EQ(cli.field("cStat"), k_absent) << cli.text();
  const HttpRun http = ws->get(std::string("/inutiliza-intervalo-cte?cnpj=") + k_cnpj +
                               "&j=Numeracao%20pulada%20por%20falha&serie=1&ini=300&fim=310");
  EXPECT_NE(http.field("error").find("não existe no CT-e 4.00"), std::string::npos) << http.body;
  EXPECT_EQ(requests(), 0) << sim->log();

  const HttpRun v300 = ws->get(std::string("/inutiliza-intervalo-cte?cnpj=") + k_cnpj +
                                   "&j=Numeracao%20pulada%20por%20falha&serie=1&ini=300&fim=310",
                               {"X-Versao-CTe: 3.00"});
  EXPECT_EQ(v300.field("cstat"), "102") << v300.body;
  EXPECT_EQ(requests("/cte/CTeInutilizacao"), 1) << sim->log();
}

// The service status follows VersaoCTe: consStatServCTe 4.00 to the 4.00
// service by default, the 3.00 service with VersaoCTe 3.00; the same fields.
TEST_F(CTe400E2E, StatusFollowsVersaoCTe) {
  start();
  const CliRun v400 = ws->cli({"status-sefaz-cte"});
  EXPECT_EQ(v400.field("cStat"), "107") << v400.text();
  EXPECT_EQ(v400.field("xMotivo"), "Serviço em Operação");
  EXPECT_EQ(v400.field("cUF"), "35");
  EXPECT_EQ(requests("/cte/CTeStatusServicoV4"), 1) << sim->log();
  const HttpRun v300 = ws->get("/status-sefaz-cte", {"X-Versao-CTe: 3.00"});
  EXPECT_EQ(v300.field("cstat"), "107") << v300.body;
  EXPECT_EQ(requests("/cte/CTeStatusServico "), 1) << sim->log();
  EXPECT_EQ(requests("/cte/CTeStatusServicoV4"), 1) << sim->log();
}

} // namespace
