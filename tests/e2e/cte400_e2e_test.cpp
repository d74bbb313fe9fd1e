// CT-e 4.00 end to end (command line and HTTP against sefaz-sim): the
// synchronous receptions (one document per request, GZip + Base64, no SOAP
// header), their rejections and duplicates, a message the authority cannot
// decompress, and the voiding that 4.00 no longer has.

#include "e2e/sim_workspace.hpp"
#include "util/gzip_base64.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::count;
using e2e::first;
using e2e::cnpj_of;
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
std::string cte400_xml(int n, const std::string& cCT = "12345678",
                       const std::string& cnpj = k_cnpj) {
  return replace_all(replace_all(replace_all(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"),
                                             k_cnpj_amostra, cnpj),
                                 "<nCT>1234</nCT>", "<nCT>" + std::to_string(n) + "</nCT>"),
                     "<cCT>12345678</cCT>", "<cCT>" + cCT + "</cCT>");
}
std::string cte400_key(int n, const std::string& cCT = "12345678",
                       const std::string& cnpj = k_cnpj) {
  return e2e::with_check_digit("432612" + cnpj + "57001" + digits9(n) + "1" + cCT);
}
std::string cteos400_xml(int n, const std::string& cnpj = k_cnpj) {
  return replace_all(
      replace_all(sample("v4/cteOS67_v4.00_rtc_signed_testcert.xml"), k_cnpj_amostra, cnpj),
      "<nCT>77</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cteos400_key(int n, const std::string& cnpj = k_cnpj) {
  return e2e::with_check_digit("432612" + cnpj + "67001" + digits9(n) + "111223344");
}

// The CT-e Simplificado and the GTV-e built from their schemas
// (tests/data/cte400), of the emitter `cnpj`, numbered `n`.
std::string fixture(const std::string& name) {
  return test::read_file(test::test_data_dir() / "cte400" / name);
}
std::string ctesimp400_xml(int n, const std::string& cnpj = k_cnpj) {
  return replace_all(replace_all(fixture("ctesimp.xml"), k_cnpj, cnpj), "<nCT>501</nCT>",
                     "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string ctesimp400_key(int n, const std::string& cnpj = k_cnpj) {
  return e2e::with_check_digit("432612" + cnpj + "57001" + digits9(n) + "123456789");
}
std::string gtve400_xml(int n, const std::string& cnpj = k_cnpj) {
  return replace_all(replace_all(fixture("gtve.xml"), k_cnpj, cnpj), "<nCT>601</nCT>",
                     "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string gtve400_key(int n, const std::string& cnpj = k_cnpj) {
  return e2e::with_check_digit("432612" + cnpj + "64001" + digits9(n) + "134567890");
}

// The element `name` of `xml` (first occurrence) as a document of its own in
// the CT-e namespace, to check a modal against its schema.
std::string modal_element(const std::string& xml, const std::string& name) {
  const size_t from = xml.find("<" + name + ">");
  const size_t to = xml.find("</" + name + ">", from);
  if (from == std::string::npos || to == std::string::npos)
    return {};
  return "<" + name + " xmlns=\"http://www.portalfiscal.inf.br/cte\">" +
         xml.substr(from + name.size() + 2, to - from - name.size() - 2) + "</" + name + ">";
}

// Every match of `pattern`'s first group in `text`, in order.
std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// Files directly in `dir` whose name ends with `suffix`.
int files_ending(const fs::path& dir, const std::string& suffix) {
  int n = 0;
  if (!fs::exists(dir))
    return 0;
  for (const auto& f : fs::directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  }
  return n;
}

class CTe400E2E : public e2e::SimE2E {
protected:
  void start(const std::vector<std::string>& sim_options = {}) {
    const fs::path root = m_tmp.path() / "run";
    fs::create_directories(root / "work");
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", sim_options);
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }
  int requests(const std::string& path = "") const { return count("\n" + sim->log(), "\nPOST " + path); }
  std::string stored(const std::string& key) const {
    const fs::path file = ws->xml_dir() / (key + "-cte.xml");
    return fs::exists(file) ? test::read_file(file) : std::string();
  }
  static ::testing::AssertionResult valid(const std::string& xml, const std::string& xsd) {
    std::string errors;
    if (simtest::validates(xml, test::shared_dir() / "schemas" / xsd, &errors)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << xsd << ": " << errors << "\n" << xml.substr(0, 400);
  }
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

// The CT-e Simplificado goes alone to CTeRecepcaoSimp and the GTV-e to
// CTeRecepcaoGTVe, through both front ends; each is saved under its key as
// cteSimpProc / GTVeProc 4.00, valid against its schema (the CT-e
// Simplificado's road modal against its own). The CT-e Simplificado prints;
// the GTV-e has no DACTE and says so, on the command line and the route.
TEST_F(CTe400E2E, SimplifiedCTeAndGTVeAreAuthorizedAndSavedValid) {
  start();
  const CliRun simp =
      ws->cli({"transmite-cte-xml", write("simp.xml", ctesimp400_xml(11)).string()});
  EXPECT_EQ(simp.field("cStat"), "100") << simp.text();
  EXPECT_EQ(simp.field("xMotivo"), "Autorizado o uso do CT-e");
  const std::string proc_simp = stored(ctesimp400_key(11));
  ASSERT_FALSE(proc_simp.empty()) << simp.text();
  EXPECT_NE(proc_simp.find("<cteSimpProc versao=\"4.00\""), std::string::npos)
      << proc_simp.substr(0, 200);
  EXPECT_EQ(first(proc_simp, "<nProt>([0-9]+)</nProt>"), simp.field("Protocolo"));
  EXPECT_EQ(first(proc_simp, "<chCTe>([0-9]{44})</chCTe><dhRecbto>"), ctesimp400_key(11));
  EXPECT_TRUE(valid(proc_simp, "CTe/procCTeSimp_v4.00.xsd"));
  EXPECT_TRUE(valid(modal_element(proc_simp, "rodo"), "CTe/cteModalRodoviario_v4.00.xsd"));

  const HttpRun gtve = ws->post("/transmite-cte", gtve400_xml(21), k_documento);
  EXPECT_EQ(gtve.status, 200) << gtve.body;
  EXPECT_EQ(gtve.field("cstat"), "100") << gtve.body;
  const std::string proc_gtve = stored(gtve400_key(21));
  ASSERT_FALSE(proc_gtve.empty()) << gtve.body;
  EXPECT_EQ(decoded(gtve.field("xml")), proc_gtve);
  EXPECT_NE(proc_gtve.find("<GTVeProc versao=\"4.00\""), std::string::npos)
      << proc_gtve.substr(0, 200);
  EXPECT_EQ(first(proc_gtve, "<nProt>([0-9]+)</nProt>"), gtve.field("protocolo"));
  EXPECT_EQ(first(proc_gtve, "<chCTe>([0-9]{44})</chCTe>"), gtve400_key(21));
  EXPECT_TRUE(valid(proc_gtve, "CTe/procGTVe_v4.00.xsd"));
  // Sent again, the GTV-e is a duplicate of itself, recovered with its
  // registered protocol by a situation query of its key (model 64).
  const HttpRun again = ws->post("/transmite-cte", gtve400_xml(21), k_documento);
  EXPECT_EQ(again.field("cstat"), "100") << again.body;
  EXPECT_EQ(again.field("protocolo"), gtve.field("protocolo"));
  EXPECT_EQ(again.field("recuperado"), "S");
  EXPECT_EQ(stored(gtve400_key(21)), proc_gtve);

  // One request each, to the service of its kind, and none to another.
  EXPECT_EQ(requests("/cte/CTeRecepcaoSimpV4"), 1) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoGTVeV4"), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoSincV4"), 0) << sim->log();

  // The processed CT-e Simplificado prints; the GTV-e answers the Error and
  // leaves no PDF.
  const fs::path simp_file = ws->xml_dir() / (ctesimp400_key(11) + "-cte.xml");
  const CliRun dacte = ws->cli({"gera-dacte-xml", simp_file.string()});
  EXPECT_EQ(dacte.field("Error"), k_absent) << dacte.text();
  const fs::path pdf = ws->dir() / "pdf" / e2e::k_token / (ctesimp400_key(11) + "-cte.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << dacte.text();
  EXPECT_EQ(test::read_file(pdf).rfind("%PDF-", 0), 0u);
  const fs::path gtve_file = ws->xml_dir() / (gtve400_key(21) + "-cte.xml");
  const std::string k_sem_dacte =
      "GTV-e (modelo 64) não tem DACTE: a impressão da GTV-e não é suportada";
  EXPECT_EQ(ws->cli({"gera-dacte-xml", gtve_file.string()}).field("Error"), k_sem_dacte);
  const HttpRun route = ws->post("/gera-dacte", proc_gtve);
  EXPECT_EQ(route.status, 500);
  EXPECT_NE(route.body.find(k_sem_dacte), std::string::npos) << route.body;
  EXPECT_FALSE(fs::exists(pdf.parent_path() / (gtve400_key(21) + "-cte.pdf")));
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

// Transport failures of 4.00 requests reach the user as the transport's own
// failure, never as a status: the authorization whose answer is lost, then
// the cancellation of the registered document whose answer is lost too.
TEST_F(CTe400E2E, LostAnswerIsTheTransportsFailureNeverAStatus) {
  start({"--profile", "lost-answer", "--lose", "2"});
  const std::string k_desconhecido = "Resultado desconhecido: o pedido pode ter sido registrado pela SEFAZ";
  const CliRun sent = ws->cli({"transmite-cte-xml", write("cte1.xml", cte400_xml(1)).string()});
  EXPECT_EQ(sent.field("cStat"), k_absent) << sent.text();
  EXPECT_NE(sent.field("Error").find(k_desconhecido), std::string::npos) << sent.text();
  EXPECT_NE(sent.field("Error").find(cte400_key(1)), std::string::npos) << sent.text();
  // The situation query completes the stored document with its protocol.
  ASSERT_EQ(ws->cli({"consulta-cte", cte400_key(1)}).field("cStat"), "100") << sim->log();
  ASSERT_NE(stored(cte400_key(1)).find("<cteProc"), std::string::npos);

  const HttpRun cancel = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete",
                                  stored(cte400_key(1)), k_documento);
  EXPECT_EQ(cancel.status, 500) << cancel.body;
  EXPECT_NE(cancel.body.find(k_desconhecido), std::string::npos) << cancel.body;
  EXPECT_EQ(cancel.field("cstat"), k_absent) << cancel.body;
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), 1) << sim->log();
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

// The GTV-e has no SVC since NT 2025.001 (its schema takes tpEmis 1 or 2 and
// the address tables have no SVC row for it): in contingency it is emitted
// in its offline contingency (tpEmis 2, QR code with "sign") and sent to its
// own authorizer, never to the SVC section the CT-e goes to; a GTV-e emitted
// offline keeps that form when sent later in normal emission.
TEST_F(CTe400E2E, GTVeContingencyIsOfflineAndGoesToItsAuthorizer) {
  start();
  const HttpRun svc =
      ws->post("/transmite-cte", gtve400_xml(31), {"X-Versao-Protocolo: 2", "X-Tipo-Emissao: 7"});
  EXPECT_EQ(svc.field("cstat"), "100") << svc.body;
  const std::string proc = decoded(svc.field("xml"));
  EXPECT_NE(proc.find("<tpEmis>2</tpEmis>"), std::string::npos) << proc.substr(0, 600);
  const std::string key = first(proc, "<chCTe>([0-9]{44})</chCTe><dhRecbto>");
  EXPECT_EQ(key.substr(34, 1), "2") << key;
  EXPECT_NE(first(proc, "<qrCodCTe>(.*?)</qrCodCTe>").find("&tpAmb=2&sign="), std::string::npos)
      << proc;
  EXPECT_TRUE(valid(proc, "CTe/procGTVe_v4.00.xsd"));
  // A CT-e in the same contingency goes to SVC-RS (its tpEmis 7).
  const HttpRun cte =
      ws->post("/transmite-cte", cte400_xml(32), {"X-Versao-Protocolo: 2", "X-Tipo-Emissao: 7"});
  EXPECT_EQ(cte.field("cstat"), "100") << cte.body;
  EXPECT_NE(decoded(cte.field("xml")).find("<tpEmis>7</tpEmis>"), std::string::npos);

  // An offline GTV-e (with its entry into contingency) sent in normal emission.
  const std::string offline =
      replace_all(gtve400_xml(33), "<tpEmis>1</tpEmis>", "<tpEmis>2</tpEmis>");
  const std::string with_entry =
      replace_all(offline, "<toma><toma>0</toma></toma>",
                  "<toma><toma>0</toma></toma><dhCont>2026-12-15T09:00:00-03:00</"
                  "dhCont><xJust>Falha de conexao com a SEFAZ</xJust>");
  const HttpRun later = ws->post("/transmite-cte", with_entry, k_documento);
  EXPECT_EQ(later.field("cstat"), "100") << later.body;
  EXPECT_NE(decoded(later.field("xml")).find("<tpEmis>2</tpEmis>"), std::string::npos);
  EXPECT_TRUE(valid(decoded(later.field("xml")), "CTe/procGTVe_v4.00.xsd"));

  EXPECT_EQ(count(sim->log(), "CTeRecepcaoGTVeV4 200 cStat 100 (RS)"), 2) << sim->log();
  EXPECT_EQ(count(sim->log(), "CTeRecepcaoSincV4 200 cStat 100 (SVC-RS)"), 1) << sim->log();
  EXPECT_EQ(count(sim->log(), "GTVeV4 200 cStat 100 (SVC"), 0) << sim->log();
}

// Twenty 4.00 transmissions of four emitters, each with its certificate and
// token, over HTTP at once: the simulator holds every reception until all
// twenty have arrived, so they are all in flight together. Each answer
// carries its own document's key and protocol, each processed document is in
// its emitter's folder only, and no file holds another's document.
TEST_F(CTe400E2E, TwentyTransmissionsOfFourEmittersAtOnce) {
  start({"--check-cnpj", "--gather", "20"});
  const std::vector<std::string> k_tokens = {"EMQ1", "EMQ2", "EMQ3", "EMQ4"};
  std::map<std::string, std::string> cnpj;
  for (size_t i = 0; i < k_tokens.size(); ++i) {
    cnpj[k_tokens[i]] = cnpj_of("3" + std::to_string(i + 1) + "22233300" + "01");
    ws->add_emitter(k_tokens[i],
                    e2e::make_client_pfx(pki, m_tmp.path() / "emitters", cnpj[k_tokens[i]]));
  }
  // Per emitter: two CT-e, a CT-e OS, a CT-e Simplificado and a GTV-e.
  struct Job {
    std::string token, kind, key, xml, proc;
    HttpRun answer{};
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 20; ++i) {
    const std::string& token = k_tokens[i % 4];
    const std::string& c = cnpj[token];
    const int n = 700 + i;
    switch (i / 4) {
    case 0:
    case 1:
      jobs.push_back(
          {token, "CTe", cte400_key(n, "12345678", c), cte400_xml(n, "12345678", c), "cteProc"});
      break;
    case 2:
      jobs.push_back({token, "CTeOS", cteos400_key(n, c), cteos400_xml(n, c), "cteOSProc"});
      break;
    case 3:
      jobs.push_back({token, "CTeSimp", ctesimp400_key(n, c), ctesimp400_xml(n, c), "cteSimpProc"});
      break;
    default:
      jobs.push_back({token, "GTVe", gtve400_key(n, c), gtve400_xml(n, c), "GTVeProc"});
      break;
    }
  }
  ws->start_http();
  std::vector<std::thread> threads;
  for (auto& job : jobs)
    threads.emplace_back([&ws = *ws, &job] {
      job.answer = ws.post("/transmite-cte", job.xml,
                           {"X-Versao-Protocolo: 2", "X-Token-Emissor: " + job.token});
    });
  for (auto& t : threads)
    t.join();

  std::set<std::string> protocols;
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.kind + " " + job.key);
    EXPECT_EQ(job.answer.status, 200) << job.answer.body;
    EXPECT_EQ(job.answer.field("cstat"), "100") << job.answer.body;
    protocols.insert(job.answer.field("protocolo"));
    const std::string xml = decoded(job.answer.field("xml"));
    EXPECT_EQ(xml.find("<" + job.proc + " versao=\"4.00\""), xml.find("?>") + 2)
        << xml.substr(0, 200);
    EXPECT_EQ(all_of(xml, "Id=\"CTe([0-9]{44})\""), std::vector<std::string>{job.key});
    // The protocol's key (a CT-e Simplificado also names previous CT-e).
    EXPECT_EQ(all_of(xml, "<chCTe>([0-9]{44})</chCTe><dhRecbto>"),
              std::vector<std::string>{job.key});
    EXPECT_EQ(all_of(xml, "<nProt>([0-9]+)</nProt>"),
              std::vector<std::string>{job.answer.field("protocolo")});
    const std::string file = job.key + "-cte.xml";
    for (const auto& token : k_tokens)
      EXPECT_EQ(fs::exists(ws->xml_dir(token) / file), token == job.token) << token;
    EXPECT_EQ(test::read_file(ws->xml_dir(job.token) / file), xml);
  }
  for (const auto& token : k_tokens)
    EXPECT_EQ(files_ending(ws->xml_dir(token), "-cte.xml"), 5) << token;
  EXPECT_EQ(protocols.size(), 20u);
  // One request per document to the reception of its kind, all twenty held
  // together.
  EXPECT_EQ(requests("/cte/CTeRecepcaoSincV4"), 8) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoOSV4"), 4) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoSimpV4"), 4) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoGTVeV4"), 4) << sim->log();
  EXPECT_EQ(count(sim->log(), "gathered 20"), 20) << sim->log();
  EXPECT_EQ(count(sim->log(), "gather incomplete"), 0) << sim->log();
}

} // namespace
