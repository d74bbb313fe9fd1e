// sefaz-sim's state-changing services: batch submission and receipt query,
// events, CT-e voiding, open manifests, and the "still processing" and
// protocol-rejection profiles.

#include "tools/sefaz_sim/sim_fixture.hpp"
#include "util/base64.hpp"
#include "util/gzip_base64.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;
using namespace simtest;

namespace {

// Namespaces of the documents themselves; the wsdl namespaces below get the service name appended
// to form the namespace of the SOAP header and body elements.
const std::string k_ns_cte = "http://www.portalfiscal.inf.br/cte";
const std::string k_ns_mdfe = "http://www.portalfiscal.inf.br/mdfe";
const std::string k_wsdl_cte = "http://www.portalfiscal.inf.br/cte/wsdl/";
const std::string k_wsdl_mdfe = "http://www.portalfiscal.inf.br/mdfe/wsdl/";

// Both helpers resolve under the shared test data, the same root the fixture passes to the
// simulator's --schemas option.
fs::path schema(const std::string& relative) { return test::shared_dir() / "schemas" / relative; }
fs::path sample(const std::string& relative) { return test::shared_dir() / "samples" / relative; }

// A signed CT-e (key below) and the processed CT-e and MDF-e of the samples.
const std::string k_signed_cte_key = "41191022545265000108570260000000091993403666";
const fs::path k_signed_cte = "derived/cte-rodoviario-assinado-normalizado-reassinado.xml";
// The processed CT-e is loaded with --seed by the event and voiding tests, so they can refer to an
// already authorised document without submitting it.
const std::string k_proc_cte_key = "41181028796029000140570260000000081486169211";
// The protocol of the processed CT-e; cancellations naming it refer to the document's own
// authorisation, and any other number is refused.
const std::string k_proc_cte_nprot = "141180000090673";
const fs::path k_proc_cte = "derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml";
const std::string k_mdfe_key = "24201201243220000109580010000010891973448530";
const fs::path k_proc_mdfe = "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml";

// The default cUF 41 equals the first two digits of both CT-e keys, and mdfe_request's 24 equals
// the first two digits of k_mdfe_key.
std::string cte_request(const std::string& service, const std::string& payload, const std::string& cUF = "41") {
  return envelope("cteCabecMsg", k_wsdl_cte + service, cUF, "cteDadosMsg", payload);
}
std::string mdfe_request(const std::string& service, const std::string& payload, const std::string& cUF = "24") {
  return envelope("mdfeCabecMsg", k_wsdl_mdfe + service, cUF, "mdfeDadosMsg", payload);
}

// Batch wrapper with a fixed idLote of 1; `cte` is inserted verbatim, so any fragment, including
// one that fails the schema, can be sent.
std::string enviCTe(const std::string& cte) {
  return "<enviCTe xmlns=\"" + k_ns_cte + "\" versao=\"3.00\"><idLote>1</idLote>" + cte + "</enviCTe>";
}
// Receipt query for `nRec`, with the same tpAmb 2 that every request in this file uses.
std::string consReciCTe(const std::string& nRec) {
  return "<consReciCTe xmlns=\"" + k_ns_cte + "\" versao=\"3.00\"><tpAmb>2</tpAmb><nRec>" + nRec + "</nRec></consReciCTe>";
}
std::string consSitCTe(const std::string& key) {
  return "<consSitCTe xmlns=\"" + k_ns_cte + "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + key +
         "</chCTe></consSitCTe>";
}

// The Pki is made once per suite and shared by all tests, so the keys are generated once. Each
// test gets its own TempDir m_dir, so state files and ledgers never carry over from one test to
// the next.
class SimTransmission : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<test::TempDir>();
    s_pki = std::make_unique<Pki>(s_dir->path() / "pki");
  }
  // The Pki is released before the directory that holds its files.
  static void TearDownTestSuite() {
    s_pki.reset();
    s_dir.reset();
  }
  static const Pki& pki() { return *s_pki; }
  // A second simulator within one test needs a different state path, as the 4.00 part of
  // AlphanumericEmittersAndWrongCheckDigits uses.
  fs::path state() const { return m_dir.path() / "state"; }

  // A cancellation (110111) or correction letter (110110) of a CT-e, signed.
  std::string cte_event(const std::string& key, const std::string& type, const std::string& detail,
                        const std::string& author, int seq = 1) const {
    // The Id is "ID" + type + key + a two-digit sequence: type 110111 with seq 1 gives
    // "ID110111<key>01", and seq 12 gives "…12". The same Id goes to the template's reference and
    // to the signed infEvento. cOrgao is taken from the key's first two characters.
    const std::string id = "ID" + type + key + (seq < 10 ? "0" : "") + std::to_string(seq);
    return sign(pki(),
                "<eventoCTe xmlns=\"" + k_ns_cte + "\" versao=\"3.00\"><infEvento Id=\"" + id + "\"><cOrgao>" +
                    key.substr(0, 2) + "</cOrgao><tpAmb>2</tpAmb><CNPJ>" + author + "</CNPJ><chCTe>" + key +
                    "</chCTe><dhEvento>2026-12-15T10:00:00-03:00</dhEvento><tpEvento>" + type + "</tpEvento><nSeqEvento>" +
                    std::to_string(seq) + "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detail +
                    "</detEvento></infEvento>" + signature_template(id) + "</eventoCTe>",
                k_ns_cte, "infEvento", id);
  }
  // Cancellation detail naming `nProt`; passing the document's own protocol or another one selects
  // between registration and refusal.
  static std::string cancellation(const std::string& nProt) {
    return "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>" + nProt +
           "</nProt><xJust>Cancelamento de teste do simulador</xJust></evCancCTe>";
  }

  test::TempDir m_dir;

private:
  static std::unique_ptr<test::TempDir> s_dir;
  static std::unique_ptr<Pki> s_pki;
};
std::unique_ptr<test::TempDir> SimTransmission::s_dir;
std::unique_ptr<Pki> SimTransmission::s_pki;

// Cuts everything before "<CTe", such as the XML declaration, so the document can be nested in
// enviCTe; the file is read again on each call, so every caller gets its own copy to alter.
std::string signed_cte() {
  std::string cte = test::read_file(sample(k_signed_cte));
  return cte.substr(cte.find("<CTe"));
}

// Takes one CT-e through submission (103 and a 15-character receipt), the receipt query (104 with
// a protocol of 100) and the situation query. It then sends a duplicate and a tampered copy, each
// refused in its protocol, and finally a lot that fails the schema.
TEST_F(SimTransmission, CteBatchIsAuthorisedOnceAndAnsweredThroughTheReceipt) {
  SimProcess sim(pki(), state());
  const auto submit = [&](const std::string& cte) {
    return post(pki(), sim.url("/cte/CTeRecepcao"), cte_request("CteRecepcao", enviCTe(cte)));
  };
  const auto query = [&](const std::string& nRec) {
    return post(pki(), sim.url("/cte/CTeRetRecepcao"), cte_request("CteRetRecepcao", consReciCTe(nRec)));
  };
  std::string errors;

  const auto sent = submit(signed_cte());
  const std::string lot = element_xml(sent.body, "retEnviCte");
  ASSERT_EQ(element_text(lot, "cStat"), "103") << sent.body;
  const std::string nRec = element_text(lot, "nRec");
  EXPECT_EQ(nRec.size(), 15u);
  EXPECT_TRUE(validates(lot, schema("CTe/retEnviCTe_v3.00.xsd"), &errors)) << errors;

  const auto answered = query(nRec);
  const std::string result = element_xml(answered.body, "retConsReciCTe");
  EXPECT_EQ(element_text(result, "cStat"), "104");
  const std::string prot = element_xml(result, "protCTe");
  EXPECT_EQ(element_text(prot, "cStat"), "100");
  EXPECT_EQ(element_text(prot, "chCTe"), k_signed_cte_key);
  EXPECT_EQ(element_text(prot, "nProt").size(), 15u);
  // The protocol's digVal must equal the DigestValue of the submitted signature, i.e. the
  // simulator reports the digest that the document carries.
  EXPECT_EQ(element_text(prot, "digVal"), element_text(signed_cte(), "DigestValue"));
  EXPECT_TRUE(validates(result, schema("CTe/retConsReciCTe_v3.00.xsd"), &errors)) << errors;

  const auto situation = post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_request("CteConsulta", consSitCTe(k_signed_cte_key)));
  EXPECT_EQ(element_text(situation.body, "cStat"), "100");
  // The situation query must report the same protocol number that the receipt gave.
  EXPECT_EQ(element_text(element_xml(situation.body, "protCTe"), "nProt"), element_text(prot, "nProt"));

  // The same document again, and a copy changed after signing.
  const struct {
    const char* why;
    std::string cte, cStat;
  } refused[] = {
      {"duplicate", signed_cte(), "204"},
      {"changed after signing", [] {
         std::string cte = signed_cte();
         // Replacing tpImp 1 with 2 after signing keeps the XML well-formed but no longer matches
         // the signed digest, so the expected answer is 297.
         cte.replace(cte.find("<tpImp>1</tpImp>"), 16, "<tpImp>2</tpImp>");
         return cte;
       }(), "297"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.why);
    // Each refused submission is queried through its own receipt number, so the checked protocol
    // belongs to that submission.
    const auto again = query(element_text(submit(r.cte).body, "nRec"));
    EXPECT_EQ(element_text(element_xml(again.body, "protCTe"), "cStat"), r.cStat) << again.body;
    EXPECT_TRUE(element_text(element_xml(again.body, "protCTe"), "nProt").empty());
  }

  // A lot that fails the schema is refused at once, without a receipt.
  const auto invalid = submit("<CTe/>");
  EXPECT_EQ(element_text(invalid.body, "cStat"), "215");
  EXPECT_TRUE(element_text(invalid.body, "nRec").empty());
  EXPECT_EQ(element_text(query("419999999999999").body, "cStat"), "106");
}

// The CT-e OS (model 67) reception: synchronous, the CTeOS itself as the
// message (cteOS_v3.00.xsd), answered by retCTeOS with the protocol.
// A CT-e OS 3.00 of the emitter 11222333000181 under `key`, signed.
std::string signed_cte_os(const Pki& pki, const std::string& key) {
  // Turns the unsigned sample into a document of emitter 11222333000181, the CNPJ that the client
  // certificate names, under `key`. The 47-character Id "CTe" + old key is replaced, and every
  // 99999999999999 becomes the emitter. cDV becomes the key's last character, e.g. "1" for
  // k_cte_os_key. A signature template is inserted before </CTeOS>, and the result is signed.
  std::string os = test::read_file(sample("cteOS-nao-assinado.xml"));
  os = os.substr(os.find("<CTeOS"));
  os.replace(os.find("CTe41170899999999999999670010000000011000044033"), 47, "CTe" + key);
  // The replacement does not contain the searched text, so the loop ends once no occurrence is
  // left.
  for (size_t at; (at = os.find("99999999999999")) != std::string::npos;) os.replace(at, 14, "11222333000181");
  os.replace(os.find("<cDV>3</cDV>"), 12, "<cDV>" + key.substr(43) + "</cDV>");
  os.insert(os.rfind("</CTeOS>"), signature_template("CTe" + key));
  return sign(pki, os, k_ns_cte, "infCte", "CTe" + key);
}

// Key 41 17 08 11222333000181 67 001 000000001 1 00004403 1: its emitter digits match the
// certificate's CNPJ, and its last character "1" is what signed_cte_os writes into cDV.
const std::string k_cte_os_key = "41170811222333000181670010000000011000044031";

// Sends the CT-e OS to the synchronous service: the first send is authorised with a 15-character
// protocol. A repeat gets 204, a model 57 CT-e sent here is refused at message level, and the
// batch service refuses the CT-e OS.
TEST_F(SimTransmission, CteOsIsAuthorisedSynchronously) {
  SimProcess sim(pki(), state());
  const std::string& key = k_cte_os_key;
  const std::string signed_os = signed_cte_os(pki(), key);
  const auto send = [&](const std::string& payload) {
    return post(pki(), sim.url("/cte/CTeRecepcaoOS"), cte_request("CteRecepcaoOS", payload));
  };
  std::string errors;

  const auto answered = send(signed_os);
  const std::string result = element_xml(answered.body, "retCTeOS");
  EXPECT_EQ(element_text(result, "cStat"), "100") << answered.body;
  EXPECT_EQ(element_text(element_xml(result, "protCTe"), "chCTe"), key);
  EXPECT_EQ(element_text(element_xml(result, "protCTe"), "nProt").size(), 15u);
  EXPECT_TRUE(validates(result, schema("CTe/retCTeOS_v3.00.xsd"), &errors)) << errors;

  // Again: a duplicate; a CT-e (model 57) is no message of this service;
  // nor is a CT-e OS a document of the batch.
  EXPECT_EQ(element_text(element_xml(send(signed_os).body, "protCTe"), "cStat"), "204");
  EXPECT_EQ(element_text(send(signed_cte()).body, "cStat"), "215");
  const auto batch = post(pki(), sim.url("/cte/CTeRecepcao"), cte_request("CteRecepcao", enviCTe(signed_os)));
  EXPECT_EQ(element_text(batch.body, "cStat"), "215");
}

// --ledger, --pause and --limits: what reached the services, in order, with
// the answers; a paused service; the same rejection repeated until the client
// is refused on that service (678), while its other services still answer.
TEST_F(SimTransmission, LedgerPauseAndUsageLimits) {
  // With "--pause 1" and "--limit identical-rejections=2", six identical sends produce 108, 100,
  // three 204s and then 678, while another service of the same simulator still answers.
  const fs::path ledger = m_dir.path() / "ledger.jsonl";
  SimProcess sim(pki(), state(),
                 {"--ledger", ledger.string(), "--pause", "1", "--limit", "identical-rejections=2"});
  const std::string signed_os = signed_cte_os(pki(), k_cte_os_key);
  const auto send = [&] {
    // The query parameter secao=PR appears as the ledger's section "PR".
    const auto r = post(pki(), sim.url("/cte/CTeRecepcaoOS?secao=PR"), cte_request("CteRecepcaoOS", signed_os));
    const std::string protocol = element_xml(r.body, "protCTe");
    // cStat is read from protCTe when one exists and otherwise from the whole answer, so the pause
    // and block codes are read at message level.
    return element_text(protocol.empty() ? r.body : protocol, "cStat");
  };
  // Paused, authorised, then duplicates until the third identical rejection blocks.
  for (const char* expected : {"108", "100", "204", "204", "204", "678"}) EXPECT_EQ(send(), expected);
  // After CTeRecepcaoOS is blocked, the status service still answers 107, so the block holds for
  // that one service.
  const auto status = post(pki(), sim.url("/cte/CTeStatusServico"),
                           envelope("cteCabecMsg", k_wsdl_cte + "CteStatusServico", "41", "cteDadosMsg",
                                    "<consStatServCte xmlns=\"" + k_ns_cte +
                                        "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte>"));
  EXPECT_EQ(element_text(status.body, "cStat"), "107");

  // The ledger is JSON Lines, one object per request in arrival order: six submissions, then the
  // status query, hence seven lines.
  std::vector<nlohmann::json> lines;
  std::istringstream in(test::read_file(ledger));
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 7u);
  const int expected_cStat[] = {108, 100, 204, 204, 204, 678};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto& l = lines[static_cast<size_t>(i)];
    EXPECT_EQ(l["service"], "/cte/CTeRecepcaoOS");
    EXPECT_EQ(l["section"], "PR");
    EXPECT_EQ(l["kind"], "submission");
    EXPECT_EQ(l["keys"], nlohmann::json::array({k_cte_os_key}));
    // The expected code is compared with protocol_cStat when that field is non-zero and with cStat
    // otherwise, mirroring how send() reads the answers.
    EXPECT_EQ(l["protocol_cStat"] != 0 ? l["protocol_cStat"] : l["cStat"], expected_cStat[i]);
    EXPECT_EQ(l["dropped"], false);
    EXPECT_FALSE(l["client_cnpj"].get<std::string>().empty());
  }
  EXPECT_EQ(lines[6]["kind"], "status");
  EXPECT_EQ(lines[6]["cStat"], 107);
  // The first entry's time_us is not later than the last's, which checks that entries are written
  // in arrival order.
  EXPECT_LE(lines[0]["time_us"].get<long long>(), lines[6]["time_us"].get<long long>());
}

// --profile lost-answer: the ledger shows the document registered and its
// answer dropped.
TEST_F(SimTransmission, LedgerNotesADroppedAnswer) {
  // With the lost-answer profile the document is registered (protocol_cStat 100, dropped true) but
  // no HTTP answer arrives, so post reports status 0.
  const fs::path ledger = m_dir.path() / "ledger.jsonl";
  SimProcess sim(pki(), state(), {"--ledger", ledger.string(), "--profile", "lost-answer"});
  const auto lost = post(pki(), sim.url("/cte/CTeRecepcaoOS"), cte_request("CteRecepcaoOS", signed_cte_os(pki(), k_cte_os_key)));
  EXPECT_EQ(lost.status, 0);
  // Only one request is made, so the whole ledger file parses as one JSON object.
  const auto line = nlohmann::json::parse(test::read_file(ledger));
  EXPECT_EQ(line["protocol_cStat"], 100);
  EXPECT_EQ(line["dropped"], true);
}

// The processed CT-e is seeded as authorised; six events are sent in order and each answer is
// validated against retEventoCTe. Then the situation is queried, and a tampered event is sent
// last.
TEST_F(SimTransmission, CteCancellationChangesTheSituation) {
  SimProcess sim(pki(), state(), {"--seed", sample(k_proc_cte).string()});
  const auto send = [&](const std::string& event) {
    return post(pki(), sim.url("/cte/CTeRecepcaoEvento"), cte_request("CteRecepcaoEvento", event));
  };
  // The emitter's CNPJ, which is also characters 7 to 20 of k_proc_cte_key (41 18 10
  // 28796029000140 …).
  const std::string author = "28796029000140";
  // The cases share one simulator, so order matters: the three refusals leave the CT-e authorised
  // for the 135 case, and that registration makes the repeat 631 and the correction letter 218.
  const struct {
    const char* why;
    std::string event, cStat;
  } cases[] = {
      {"protocol of another document", cte_event(k_proc_cte_key, "110111", cancellation("141180000000001"), author), "222"},
      {"author other than the emitter", cte_event(k_proc_cte_key, "110111", cancellation(k_proc_cte_nprot), "11222333000181"), "632"},
      {"detail that fails its schema", cte_event(k_proc_cte_key, "110111", "<evCancCTe><descEvento>X</descEvento></evCancCTe>", author), "630"},
      {"cancellation", cte_event(k_proc_cte_key, "110111", cancellation(k_proc_cte_nprot), author), "135"},
      {"the same event again", cte_event(k_proc_cte_key, "110111", cancellation(k_proc_cte_nprot), author), "631"},
      {"correction letter of a cancelled CT-e",
       cte_event(k_proc_cte_key, "110110",
                 "<evCCeCTe><descEvento>Carta de Correcao</descEvento><infCorrecao><grupoAlterado>ide</grupoAlterado>"
                 "<campoAlterado>natOp</campoAlterado><valorAlterado>Outra</valorAlterado></infCorrecao><xCondUso>A Carta "
                 "de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a utilizacao de carta "
                 "de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais relativos a prestacao de "
                 "servico de transporte, desde que o erro nao esteja relacionado com: I - as variaveis que determinam o valor "
                 "do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor da prestacao;II - a "
                 "correcao de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do destinatario;III - a "
                 "data de emissao ou de saida.</xCondUso></evCCeCTe>",
                 author),
       "218"},
  };
  std::string registered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = send(c.event);
    const std::string answer = element_xml(r.body, "retEventoCTe");
    EXPECT_EQ(element_text(answer, "cStat"), c.cStat) << r.body;
    std::string errors;
    EXPECT_TRUE(validates(answer, schema("CTe/retEventoCTe_v3.00.xsd"), &errors)) << errors << answer;
    // Only the accepted cancellation is kept, so that its tpEvento and nProt can be checked
    // afterwards and compared with the situation query.
    if (c.cStat == "135") registered = answer;
  }
  EXPECT_EQ(element_text(registered, "tpEvento"), "110111");
  EXPECT_EQ(element_text(registered, "nProt").size(), 15u);

  // The situation now reports the cancellation and carries the event with its answer.
  const auto situation =
      post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_request("CteConsulta", consSitCTe(k_proc_cte_key)));
  // At message level the situation is 101 while protCTe still carries 100: the original
  // authorisation stays, and the cancellation appears beside it as procEventoCTe.
  EXPECT_EQ(element_text(situation.body, "cStat"), "101");
  EXPECT_EQ(element_text(element_xml(situation.body, "protCTe"), "cStat"), "100");
  const std::string proc = element_xml(situation.body, "procEventoCTe");
  EXPECT_EQ(element_text(element_xml(proc, "retEventoCTe"), "nProt"), element_text(registered, "nProt"));
  std::string errors;
  EXPECT_TRUE(validates(proc, schema("CTe/procEventoCTe_v3.00.xsd"), &errors)) << errors << proc;

  // An event whose signature does not match its content.
  std::string tampered = cte_event(k_proc_cte_key, "110111", cancellation(k_proc_cte_nprot), author, 2);
  tampered.replace(tampered.find("de teste"), 8, "de TESTE");
  EXPECT_EQ(element_text(send(tampered).body, "cStat"), "297");
}

// A voiding request for CNPJ `cnpj`, signed with the client key, sent to `sim`.
std::string send_voiding(const Pki& pki, const SimProcess& sim, const std::string& cnpj, int first, int last) {
  // Zero-pads to nine digits, e.g. 100 becomes "000000100".
  const auto nine = [](int n) {
    std::string s = std::to_string(n);
    return std::string(9 - s.size(), '0') + s;
  };
  // The Id is "ID41" + CNPJ + model 57 + series 026 + both numbers padded to nine digits. For
  // 28796029000140 and 100..110 it is ID412879602900014057026000000100000000110.
  const std::string id = "ID41" + cnpj + "57026" + nine(first) + nine(last);
  const std::string inut = sign(pki,
                                "<inutCTe xmlns=\"" + k_ns_cte + "\" versao=\"3.00\"><infInut Id=\"" + id +
                                    "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>41</cUF><ano>26</ano><CNPJ>" + cnpj +
                                    "</CNPJ><mod>57</mod><serie>26</serie><nCTIni>" + std::to_string(first) +
                                    "</nCTIni><nCTFin>" + std::to_string(last) +
                                    "</nCTFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut>" +
                                    signature_template(id) + "</inutCTe>",
                                k_ns_cte, "infInut", id);
  // Returns only the retInutCTe element, so callers read cStat and nProt and validate it directly.
  return element_xml(post(pki, sim.url("/cte/CTeInutilizacao"), cte_request("CteInutilizacao", inut)).body, "retInutCTe");
}

// The cases share one simulator, so order matters: 100-110 is voided first, which makes the repeat
// 682 and the overlapping 105-120 get 256. 5-9 holds number 8 of series 026, the seeded CT-e's
// number in its key (… 57 026 000000008 …), and gets 241.
TEST_F(SimTransmission, CteVoidingOfNumberRanges) {
  SimProcess sim(pki(), state(), {"--seed", sample(k_proc_cte).string()});
  const std::string cnpj = "28796029000140";
  const auto voiding = [&](int first, int last) { return send_voiding(pki(), sim, cnpj, first, last); };
  const struct {
    const char* why;
    int first, last;
    std::string cStat;
  } cases[] = {
      {"free range", 100, 110, "102"},
      {"the same range again", 100, 110, "682"},
      {"overlapping a voided range", 105, 120, "256"},
      {"holding an authorised number", 5, 9, "241"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string answer = voiding(c.first, c.last);
    EXPECT_EQ(element_text(answer, "cStat"), c.cStat) << answer;
    // Only an accepted range (102) carries a protocol number; every refusal comes without one.
    EXPECT_EQ(element_text(answer, "nProt").empty(), c.cStat != "102");
    std::string errors;
    EXPECT_TRUE(validates(answer, schema("CTe/retInutCTe_v3.00.xsd"), &errors)) << errors << answer;
  }
}

// Both voidings use range 1-2 under different CNPJs, so the second is not a repeat; it gets 213.
// The signed sample's emitter differs from the certificate's CNPJ, yet its lot is accepted; the
// 213 appears only in the receipt's protocol.
TEST_F(SimTransmission, CheckCnpjRefusesWhatTheClientCertificateDoesNotCover) {
  // The client certificate names CNPJ 11222333000181.
  SimProcess sim(pki(), state(), {"--check-cnpj"});
  EXPECT_EQ(element_text(send_voiding(pki(), sim, "11222333000181", 1, 2), "cStat"), "102");
  EXPECT_EQ(element_text(send_voiding(pki(), sim, "28796029000140", 1, 2), "cStat"), "213");
  const auto sent = post(pki(), sim.url("/cte/CTeRecepcao"), cte_request("CteRecepcao", enviCTe(signed_cte())));
  const auto answer = post(pki(), sim.url("/cte/CTeRetRecepcao"),
                           cte_request("CteRetRecepcao", consReciCTe(element_text(sent.body, "nRec"))));
  EXPECT_EQ(element_text(element_xml(answer.body, "protCTe"), "cStat"), "213") << "emitter 22545265000108";
}

// Alphanumeric CNPJs are taken wherever a CNPJ goes; wrong check digits get
// the manual's codes: the open-manifest query's emitter 207 (rule L02) and its
// CNPJ base 213 (L03); a CT-e 4.00 key with a wrong check digit 236, with an
// emitter whose digits are wrong 594.
TEST_F(SimTransmission, AlphanumericEmittersAndWrongCheckDigits) {
  // The client certificate names CNPJ 11222333000181.
  SimProcess checked(pki(), state(), {"--check-cnpj"});
  const struct {
    const char* why;
    const char* emitter;
    const char* cStat;
  } k_open[] = {
      {"the certificate's own CNPJ", "<CNPJ>11222333000181</CNPJ>", "112"},
      {"a valid alphanumeric CNPJ of another base", "<CNPJ>12ABC34501DE35</CNPJ>", "213"},
      {"wrong alphanumeric check digits", "<CNPJ>12ABC34501DE36</CNPJ>", "207"},
      {"wrong numeric check digits", "<CNPJ>11222333000182</CNPJ>", "207"},
      {"wrong CPF check digits", "<CPF>12345678900</CPF>", "207"},
  };
  // Each case sends an open-manifest query that differs only in the emitter element, and every
  // answer must validate against retConsMDFeNaoEnc.
  for (const auto& c : k_open) {
    SCOPED_TRACE(c.why);
    const auto r = post(pki(), checked.url("/mdfe/MDFeConsNaoEnc"),
                        mdfe_request("MDFeConsNaoEnc",
                                     "<consMDFeNaoEnc xmlns=\"" + k_ns_mdfe +
                                         "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR NÃO "
                                         "ENCERRADOS</xServ>" +
                                         c.emitter + "</consMDFeNaoEnc>"));
    const std::string answer = element_xml(r.body, "retConsMDFeNaoEnc");
    EXPECT_EQ(element_text(answer, "cStat"), c.cStat) << r.body;
    std::string errors;
    EXPECT_TRUE(validates(answer, schema("MDFe/retConsMDFeNaoEnc_v3.00.xsd"), &errors)) << errors;
  }
  // The --check-cnpj simulator is stopped before the second starts, and the second uses its own
  // state path, so the two never run at once or share state.
  checked.stop();

  // The signed 4.00 sample of emitter 12ABC34501DE35; its Id tampered where
  // the key checks come before the signature's.
  SimProcess sim(pki(), m_dir.path() / "state-4.00");
  // The sample's key; only its first occurrence in the document is replaced by each case's id_key.
  const std::string key = "43261212ABC34501DE35570010000012341123456784";
  std::string cte = test::read_file(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"));
  cte = cte.substr(cte.find("<CTe"));
  const struct {
    const char* why;
    std::string id_key;
    const char* cStat;
  } k_documents[] = {
      {"wrong key check digit", key.substr(0, 43) + "5", "236"},
      {"wrong CNPJ check digits, key digit right", "43261212ABC34501DE36570010000012341123456786",
       "594"},
      {"the sample as signed", key, "100"},
  };
  for (const auto& c : k_documents) {
    SCOPED_TRACE(c.why);
    std::string doc = cte;
    doc.replace(doc.find(key), key.size(), c.id_key);
    // The synchronous 4.00 service takes the document compressed with GZip and encoded in Base64
    // as the body text, with no SOAP header.
    const auto r = post(pki(), sim.url("/cte/CTeRecepcaoSincV4"),
                        envelope("", k_wsdl_cte + "CTeRecepcaoSincV4", "43", "cteDadosMsg",
                                 util::gzip_base64_encode(doc), "4.00"));
    const std::string prot = element_xml(r.body, "protCTe");
    EXPECT_EQ(element_text(prot, "cStat"), c.cStat) << r.body;
    // chCTe echoes the tampered key, so each answer refers to the document as it was sent.
    EXPECT_EQ(element_text(prot, "chCTe"), c.id_key);
  }
}

TEST_F(SimTransmission, MdfeAuthorisedClosedAndNoLongerOpen) {
  SimProcess sim(pki(), state());
  // element_xml copies MDFe out of the processed sample with its namespaces declared on it, so it
  // can be nested in enviMDFe.
  std::string mdfe = element_xml(test::read_file(sample(k_proc_mdfe)), "MDFe");
  const auto sent = post(pki(), sim.url("/mdfe/MDFeRecepcao"),
                         mdfe_request("MDFeRecepcao", "<enviMDFe xmlns=\"" + k_ns_mdfe +
                                                          "\" versao=\"3.00\"><idLote>7</idLote>" + mdfe + "</enviMDFe>"));
  ASSERT_EQ(element_text(sent.body, "cStat"), "103") << sent.body;
  const auto receipt = post(pki(), sim.url("/mdfe/MDFeRetRecepcao"),
                            mdfe_request("MDFeRetRecepcao", "<consReciMDFe xmlns=\"" + k_ns_mdfe +
                                                                "\" versao=\"3.00\"><tpAmb>2</tpAmb><nRec>" +
                                                                element_text(sent.body, "nRec") + "</nRec></consReciMDFe>"));
  const std::string prot = element_xml(receipt.body, "protMDFe");
  ASSERT_EQ(element_text(prot, "cStat"), "100") << receipt.body;
  std::string errors;
  EXPECT_TRUE(validates(element_xml(receipt.body, "retConsReciMDFe"), schema("MDFe/retConsReciMDFe_v3.00.xsd"), &errors))
      << errors;

  // Open-manifest query for the manifest's emitter 01243220000109; every answer is validated
  // before it is returned.
  const auto open = [&] {
    const auto r = post(pki(), sim.url("/mdfe/MDFeConsNaoEnc"),
                        mdfe_request("MDFeConsNaoEnc", "<consMDFeNaoEnc xmlns=\"" + k_ns_mdfe +
                                                           "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR NÃO "
                                                           "ENCERRADOS</xServ><CNPJ>01243220000109</CNPJ></consMDFeNaoEnc>"));
    std::string e;
    EXPECT_TRUE(validates(element_xml(r.body, "retConsMDFeNaoEnc"), schema("MDFe/retConsMDFeNaoEnc_v3.00.xsd"), &e)) << e;
    return r.body;
  };
  // Before closing, the query answers 111 and lists the manifest's key; after closing it answers
  // 112 with no infMDFe.
  const std::string before = open();
  EXPECT_EQ(element_text(before, "cStat"), "111");
  EXPECT_EQ(element_text(element_xml(before, "infMDFe"), "chMDFe"), k_mdfe_key);

  // Event Id: "ID" + type 110112 + key + sequence "01"; the closing names the protocol just issued
  // by the receipt.
  const std::string id = "ID110112" + k_mdfe_key + "01";
  const std::string closing = sign(
      pki(),
      "<eventoMDFe xmlns=\"" + k_ns_mdfe + "\" versao=\"3.00\"><infEvento Id=\"" + id +
          "\"><cOrgao>24</cOrgao><tpAmb>2</tpAmb><CNPJ>01243220000109</CNPJ><chMDFe>" + k_mdfe_key +
          "</chMDFe><dhEvento>2026-12-15T10:00:00-03:00</dhEvento><tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento>"
          "<detEvento versaoEvento=\"3.00\"><evEncMDFe><descEvento>Encerramento</descEvento><nProt>" +
          element_text(prot, "nProt") +
          "</nProt><dtEnc>2026-12-15</dtEnc><cUF>24</cUF><cMun>2408102</cMun></evEncMDFe></detEvento></infEvento>" +
          signature_template(id) + "</eventoMDFe>",
      k_ns_mdfe, "infEvento", id);
  const auto closed = post(pki(), sim.url("/mdfe/MDFeRecepcaoEvento"), mdfe_request("MDFeRecepcaoEvento", closing));
  const std::string answer = element_xml(closed.body, "retEventoMDFe");
  EXPECT_EQ(element_text(answer, "cStat"), "135") << closed.body;
  EXPECT_TRUE(validates(answer, schema("MDFe/retEventoMDFe_v3.00.xsd"), &errors)) << errors;

  const auto situation =
      post(pki(), sim.url("/mdfe/MDFeConsultaProtocolo"),
           mdfe_request("MDFeConsulta", "<consSitMDFe xmlns=\"" + k_ns_mdfe + "\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                                        "<xServ>CONSULTAR</xServ><chMDFe>" + k_mdfe_key + "</chMDFe></consSitMDFe>"));
  // After closing, the situation answers 132 and includes the event as procEventoMDFe.
  EXPECT_EQ(element_text(situation.body, "cStat"), "132");
  EXPECT_FALSE(element_xml(situation.body, "procEventoMDFe").empty());
  const std::string after = open();
  EXPECT_EQ(element_text(after, "cStat"), "112");
  EXPECT_TRUE(element_xml(after, "infMDFe").empty());
}

// The specific rules of the MDF-e events on an authorised open manifest,
// each refusal leaving it open: closing place and date, sequence limits, the
// author's and the driver's check digits, protocols that are not its own.
TEST_F(SimTransmission, MdfeEventRulesOfTheManual) {
  // Only the last case is expected to be registered, and the refusals leave the manifest open. So
  // one simulator serves all cases, and the closing cases can all use sequence 1.
  SimProcess sim(pki(), state());
  const std::string mdfe = element_xml(test::read_file(sample(k_proc_mdfe)), "MDFe");
  const auto sent = post(pki(), sim.url("/mdfe/MDFeRecepcao"),
                         mdfe_request("MDFeRecepcao", "<enviMDFe xmlns=\"" + k_ns_mdfe +
                                                          "\" versao=\"3.00\"><idLote>7</idLote>" + mdfe + "</enviMDFe>"));
  const auto receipt = post(pki(), sim.url("/mdfe/MDFeRetRecepcao"),
                            mdfe_request("MDFeRetRecepcao", "<consReciMDFe xmlns=\"" + k_ns_mdfe +
                                                                "\" versao=\"3.00\"><tpAmb>2</tpAmb><nRec>" +
                                                                element_text(sent.body, "nRec") + "</nRec></consReciMDFe>"));
  const std::string nProt = element_text(element_xml(receipt.body, "protMDFe"), "nProt");
  ASSERT_EQ(nProt.size(), 15u) << receipt.body;

  const auto event = [&](const std::string& type, int seq, const std::string& detail, const std::string& author) {
    // The padding only turns 1 into "01": seq 100 is written as "100", so that case's Id has three
    // sequence digits.
    const std::string id = "ID" + type + k_mdfe_key + (seq < 10 ? "0" : "") + std::to_string(seq);
    const std::string signed_event = sign(
        pki(),
        "<eventoMDFe xmlns=\"" + k_ns_mdfe + "\" versao=\"3.00\"><infEvento Id=\"" + id +
            "\"><cOrgao>24</cOrgao><tpAmb>2</tpAmb><CNPJ>" + author + "</CNPJ><chMDFe>" + k_mdfe_key +
            "</chMDFe><dhEvento>2026-12-15T10:00:00-03:00</dhEvento><tpEvento>" + type + "</tpEvento><nSeqEvento>" +
            std::to_string(seq) + "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detail + "</detEvento></infEvento>" +
            signature_template(id) + "</eventoMDFe>",
        k_ns_mdfe, "infEvento", id);
    const auto r = post(pki(), sim.url("/mdfe/MDFeRecepcaoEvento"), mdfe_request("MDFeRecepcaoEvento", signed_event));
    return element_text(element_xml(r.body, "retEventoMDFe"), "cStat");
  };
  const auto closing = [&](const std::string& prot, const std::string& dtEnc, const std::string& cUF,
                           const std::string& cMun) {
    return "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>" + prot + "</nProt><dtEnc>" + dtEnc +
           "</dtEnc><cUF>" + cUF + "</cUF><cMun>" + cMun + "</cMun></evEncMDFe>";
  };
  const auto driver = [](const std::string& cpf) {
    return "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>Fulano de Tal</xNome><CPF>" +
           cpf + "</CPF></condutor></evIncCondutorMDFe>";
  };
  const std::string emitter = "01243220000109";
  // The author 01243220000100 shares the emitter's base but has other final digits. The driver
  // CPFs differ only in their last digit: the one ending 724 expects 645 and the one ending 725
  // passes.
  const struct {
    const char* why;
    std::string type;
    int seq;
    std::string detail;
    std::string author;
    const char* cStat;
  } k_cases[] = {
      {"author CNPJ of the certificate's base with a wrong check digit", "110112", 1,
       closing(nProt, "2026-12-15", "24", "2408102"), "01243220000100", "627"},
      {"abroad needs municipality 9999999", "110112", 1, closing(nProt, "2026-12-15", "99", "2408102"), emitter, "689"},
      {"9999999 only abroad", "110112", 1, closing(nProt, "2026-12-15", "24", "9999999"), emitter, "461"},
      {"municipality of another state", "110112", 1, closing(nProt, "2026-12-15", "24", "4209102"), emitter, "614"},
      {"closed before it was issued", "110112", 1, closing(nProt, "2020-12-15", "24", "2408102"), emitter, "615"},
      {"another protocol", "110112", 1, closing("924200000000001", "2026-12-15", "24", "2408102"), emitter, "222"},
      {"closing takes sequence 1 only", "110112", 2, closing(nProt, "2026-12-15", "24", "2408102"), emitter, "636"},
      {"driver CPF with a wrong check digit", "110114", 1, driver("52998224724"), emitter, "645"},
      {"driver sequence above 99", "110114", 100, driver("52998224725"), emitter, "636"},
      {"driver", "110114", 1, driver("52998224725"), emitter, "135"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(event(c.type, c.seq, c.detail, c.author), c.cStat);
  }
}

// MDFeRecepcaoSinc: the MDFe alone, GZip + Base64 as the text of
// mdfeDadosMsg, no SOAP header; every check applies to the decompressed
// document, and the answer is retMDFe with protMDFe.
TEST_F(SimTransmission, MdfeSyncReceptionTakesOnlyACompressedMessage) {
  SimProcess sim(pki(), state());
  const std::string mdfe = element_xml(test::read_file(sample(k_proc_mdfe)), "MDFe");
  // With the default empty header the envelope has no soap12:Header; passing "mdfeCabecMsg" adds
  // one, which the simulator must ignore.
  const auto send = [&](const std::string& text, const std::string& header = "") {
    return post(pki(), sim.url("/mdfe/MDFeRecepcaoSinc"),
                envelope(header, k_wsdl_mdfe + "MDFeRecepcaoSinc", "24", "mdfeDadosMsg", text));
  };
  std::string errors;

  const auto authorised = send(util::gzip_base64_encode(mdfe));
  const std::string result = element_xml(authorised.body, "retMDFe");
  EXPECT_EQ(element_text(result, "cStat"), "100") << authorised.body;
  EXPECT_EQ(element_text(element_xml(result, "protMDFe"), "chMDFe"), k_mdfe_key);
  EXPECT_EQ(element_text(element_xml(result, "protMDFe"), "nProt").size(), 15u);
  EXPECT_TRUE(validates(result, schema("MDFe/retMDFe_v3.00.xsd"), &errors)) << errors;

  // Halving the Base64 text of the compressed manifest leaves an incomplete GZip stream.
  std::string truncated = util::gzip_base64_encode(mdfe);
  truncated.resize(truncated.size() / 2);
  const struct {
    const char* why;
    std::string text;
    std::string header;
    const char* cStat;
  } k_cases[] = {
      {"the XML itself, not compressed", mdfe, "", "244"},
      {"Base64 of the XML, not compressed", util::base64_encode(mdfe), "", "244"},
      {"not Base64", "H4sI#####", "", "244"},
      {"a compressed message cut short", truncated, "", "244"},
      {"compressed text that is not XML", util::gzip_base64_encode("MDFe sem marcação"), "", "243"},
      {"compressed batch of the old service", util::gzip_base64_encode("<enviMDFe xmlns=\"" + k_ns_mdfe +
                                                                       "\" versao=\"3.00\"><idLote>1</idLote>" + mdfe +
                                                                       "</enviMDFe>"), "", "215"},
      {"the same manifest again, with a header the service ignores", util::gzip_base64_encode(mdfe), "mdfeCabecMsg", "204"},
  };
  // Every case expects HTTP 200 and a retMDFe valid against its schema; cStat is read from
  // protMDFe when present and otherwise from retMDFe.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer = send(c.text, c.header);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const std::string ret = element_xml(answer.body, "retMDFe");
    const std::string prot = element_xml(ret, "protMDFe");
    EXPECT_EQ(element_text(prot.empty() ? ret : prot, "cStat"), c.cStat) << answer.body;
    EXPECT_TRUE(validates(ret, schema("MDFe/retMDFe_v3.00.xsd"), &errors)) << errors;
  }
  // The header case must leave "SOAP header ignored" in the simulator's stderr log.
  EXPECT_NE(sim.log().find("SOAP header ignored"), std::string::npos) << sim.log();
}

// With --mdfe-batch-disabled the batch reception refuses every request with
// 996, as SVRS does; the synchronous one still authorises.
TEST_F(SimTransmission, MdfeBatchReceptionCanBeSwitchedOff) {
  // The batch service refuses the manifest with 996 and the xMotivo checked below, and the answer
  // still validates as retEnviMDFe; the synchronous service then authorises the same manifest.
  SimProcess sim(pki(), state(), {"--mdfe-batch-disabled"});
  const std::string mdfe = element_xml(test::read_file(sample(k_proc_mdfe)), "MDFe");
  const auto batch = post(pki(), sim.url("/mdfe/MDFeRecepcao"),
                          mdfe_request("MDFeRecepcao", "<enviMDFe xmlns=\"" + k_ns_mdfe +
                                                           "\" versao=\"3.00\"><idLote>7</idLote>" + mdfe + "</enviMDFe>"));
  const std::string ret = element_xml(batch.body, "retEnviMDFe");
  EXPECT_EQ(element_text(ret, "cStat"), "996") << batch.body;
  EXPECT_EQ(element_text(ret, "xMotivo"),
            "Rejeição: Serviço de recepção de lotes desativado (NT2024.001). Migrar para recepção sincrona!");
  std::string errors;
  EXPECT_TRUE(validates(ret, schema("MDFe/retEnviMDFe_v3.00.xsd"), &errors)) << errors;
  const auto sync = post(pki(), sim.url("/mdfe/MDFeRecepcaoSinc"),
                         envelope("", k_wsdl_mdfe + "MDFeRecepcaoSinc", "24", "mdfeDadosMsg", util::gzip_base64_encode(mdfe)));
  EXPECT_EQ(element_text(element_xml(sync.body, "protMDFe"), "cStat"), "100") << sync.body;
}

TEST_F(SimTransmission, ProcessingAndProtocolRejectionProfiles) {
  // Each run has its own TempDir and simulator, so the two profiles share no state. It returns
  // `queries` receipt answers followed by one situation answer for the CT-e.
  const auto run = [&](const std::vector<std::string>& options, int queries) {
    test::TempDir dir;
    SimProcess sim(pki(), dir.path() / "state", options);
    const auto sent = post(pki(), sim.url("/cte/CTeRecepcao"), cte_request("CteRecepcao", enviCTe(signed_cte())));
    std::vector<std::string> answers;
    for (int i = 0; i < queries; ++i)
      answers.push_back(post(pki(), sim.url("/cte/CTeRetRecepcao"),
                             cte_request("CteRetRecepcao", consReciCTe(element_text(sent.body, "nRec"))))
                            .body);
    answers.push_back(
        post(pki(), sim.url("/cte/CTeConsultaProtocolo"), cte_request("CteConsulta", consSitCTe(k_signed_cte_key))).body);
    return answers;
  };

  // With "--profile processing --pending 2", the first two receipt queries get 105 without a
  // protocol and the third gets 104 with protocol 100.
  const auto processing = run({"--profile", "processing", "--pending", "2"}, 3);
  EXPECT_EQ(element_text(processing[0], "cStat"), "105");
  EXPECT_EQ(element_text(processing[1], "cStat"), "105");
  EXPECT_TRUE(element_xml(processing[1], "protCTe").empty());
  EXPECT_EQ(element_text(processing[2], "cStat"), "104");
  EXPECT_EQ(element_text(element_xml(processing[2], "protCTe"), "cStat"), "100");

  const auto rejected = run({"--profile", "protocol-reject"}, 1);
  EXPECT_EQ(element_text(rejected[0], "cStat"), "104");
  const std::string prot = element_xml(rejected[0], "protCTe");
  // Only the first character of the protocol's cStat is checked, so any code starting with "2"
  // passes, and it must come without an nProt.
  EXPECT_EQ(element_text(prot, "cStat").substr(0, 1), "2") << prot;
  EXPECT_TRUE(element_text(prot, "nProt").empty());
  // The situation query after a protocol rejection is expected to answer 217.
  EXPECT_EQ(element_text(rejected[1], "cStat"), "217") << "a rejected document is not authorised";
}

} // namespace
