// The ready-to-send examples of examples/ and the demo walkthrough against
// sefaz-sim: the files are what tools/demo/make_examples.py writes; the
// program signs them into documents the official schemas accept and the
// simulator authorises under the keys the files carry; the events of the JSON
// bodies are registered; tools/demo/walkthrough.sh runs end to end, again on
// the same state, and stops at an answer it did not expect.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace {

using e2e::decoded;
using e2e::first;
using e2e::HttpRun;
using e2e::Workspace;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_demo_cnpj = "11222333000181"; // also the test PKI's client certificate
constexpr const char* k_files[] = {"cte-rodoviario-4.00.xml", "cte-os-4.00.xml", "mdfe-3.00.xml",
                                   "carta-correcao.json", "comprovante-entrega.json"};

fs::path source_dir() {
  const char* s = std::getenv("SEFAZ_SOURCE");
  return s && *s ? fs::path(s) : fs::current_path();
}

test::ProcessResult make_examples(const fs::path& out, const std::string& cnpj, const std::string& uf) {
  return test::run_process("/usr/bin/env", {"python3", (source_dir() / "tools/demo/make_examples.py").string(),
                                            "--cnpj", cnpj, "--uf", uf, "--out", out.string()});
}

// The 44 characters of a document's infCte / infMDFe Id.
std::string key_of(const std::string& xml) {
  return first(xml, R"re(<inf(?:Cte|MDFe)\b[^>]*\bId="(?:CTe|MDFe)(\w{44})")re");
}

::testing::AssertionResult valid(const std::string& xml, const std::string& xsd) {
  std::string errors;
  if (simtest::validates(xml, test::shared_dir() / "schemas" / xsd, &errors)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << xsd << ": " << errors << "\n" << xml.substr(0, 400);
}

TEST(Examples, AreWhatTheGeneratorWritesForTheDemoEmitter) {
  test::TempDir out;
  const auto r = make_examples(out.path(), k_demo_cnpj, "SP");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  size_t written = 0;
  for (const auto& f : fs::directory_iterator(out.path())) {
    SCOPED_TRACE(f.path().filename().string());
    ++written;
    EXPECT_EQ(test::read_file(f.path()), test::read_file(source_dir() / "examples" / f.path().filename()))
        << "examples/ is not what tools/demo/make_examples.py writes: run it and commit the result";
  }
  EXPECT_EQ(written, std::size(k_files));
}

TEST(Examples, GeneratorRefusesACnpjWithWrongCheckDigits) {
  test::TempDir out;
  const auto r = make_examples(out.path() / "x", "11222333000180", "SP");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("check digits"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out.path() / "x"));
}

class ExamplesE2E : public e2e::SimE2E {
protected:
  // The simulator as the demo runs it (no MDF-e batch reception), with `extra`
  // options, and the program's workspace pointing at it.
  void start(const std::vector<std::string>& extra = {}) {
    const fs::path root = m_tmp.path() / "run";
    fs::create_directories(root / "work");
    std::vector<std::string> options{"--mdfe-batch-disabled"};
    options.insert(options.end(), extra.begin(), extra.end());
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", options);
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }

  // tools/demo/walkthrough.sh against the workspace's server (token DEMO, as
  // the demo's certificate), its files in `out`; `env` as NAME=VALUE.
  test::ProcessResult walkthrough(const fs::path& out, const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = env;
    for (const auto& a : {std::string("bash"), (source_dir() / "tools/demo/walkthrough.sh").string(), ws->base_url(),
                          out.string()})
      args.push_back(a);
    return test::run_process("/usr/bin/env", args);
  }
};

// One document of examples/: the route that takes it, the schema of the
// processed document (the simulator checks the modal group against its own
// schema, 580 otherwise, so an authorisation covers it) and the command that
// checks it with the rules the document alone decides.
struct Document {
  const char* file;
  const char* route;
  const char* proc_xsd;
  const char* check;
};
// clang-format off
constexpr Document k_documents[] = {
  {"cte-rodoviario-4.00.xml", "/transmite-cte",  "CTe/procCTe_v4.00.xsd",   "valida-cte-xml"},
  {"cte-os-4.00.xml",         "/transmite-cte",  "CTe/procCTeOS_v4.00.xsd", "valida-cte-xml"},
  {"mdfe-3.00.xml",           "/transmite-mdfe", "MDFe/procMDFe_v3.00.xsd", "valida-mdfe-xml"},
};
// clang-format on

TEST_F(ExamplesE2E, SignedByTheProgramTheyAreValidAndAuthorisedUnderTheirOwnKeysWithTheirEvents) {
  start();
  const struct {
    const char* why;
    const char* cnpj;
    const char* uf;
    bool mdfe;
  } k_emitters[] = {
      {"the checked-in files: the demo emitter in SP", k_demo_cnpj, "SP", true},
      // The MDF-e schema's Id still takes digits only: no MDF-e of an
      // alphanumeric CNPJ can be valid yet.
      {"regenerated for an alphanumeric CNPJ in RS", "12ABC34501DE35", "RS", false},
  };
  for (const auto& e : k_emitters) {
    SCOPED_TRACE(e.why);
    fs::path dir = source_dir() / "examples";
    if (e.cnpj != std::string(k_demo_cnpj)) {
      dir = m_tmp.path() / e.cnpj;
      const auto r = make_examples(dir, e.cnpj, e.uf);
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    ws->add_emitter(e.cnpj, e2e::make_client_pfx(pki, m_tmp.path(), e.cnpj));
    const std::vector<std::string> headers = {"X-Versao-Protocolo: 2", std::string("X-Token-Emissor: ") + e.cnpj,
                                              std::string("X-UF-Emissor: ") + e.uf};
    std::string cte_protocol;
    for (const auto& d : k_documents) {
      if (!e.mdfe && std::string(d.route) == "/transmite-mdfe") continue;
      SCOPED_TRACE(d.file);
      const std::string xml = test::read_file(dir / d.file);
      const HttpRun r = ws->post(d.route, xml, headers);
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(r.field("cstat"), "100") << r.body;
      EXPECT_EQ(r.field("recuperado"), k_absent) << "a first authorisation";
      const std::string proc = decoded(r.field("xml"));
      EXPECT_TRUE(valid(proc, d.proc_xsd));
      // QR code, homologation names, referenced keys, totals: no reason given.
      const e2e::CliRun check = ws->cli({d.check, m_tmp.write(std::string(e.cnpj) + d.file, proc).string()});
      EXPECT_EQ(check.field("cStat"), k_absent) << check.text();
      EXPECT_EQ(check.field("Error"), k_absent) << check.text();
      // The program keys the document again from its fields: the same key.
      EXPECT_EQ(key_of(proc), key_of(xml));
      if (cte_protocol.empty()) cte_protocol = r.field("protocolo");
    }

    // The correction letter as written (its CT-e is the example file).
    const HttpRun cce = ws->post("/carta-correcao-cte", test::read_file(dir / "carta-correcao.json"), headers);
    ASSERT_EQ(cce.status, 200) << cce.body;
    EXPECT_EQ(cce.field("cstat"), "135") << cce.body;
    EXPECT_TRUE(valid(decoded(cce.field("xml")), "CTe/procEventoCTe_v4.00.xsd"));

    // The delivery receipt names the authorisation's protocol.
    auto body = nlohmann::json::parse(test::read_file(dir / "comprovante-entrega.json"));
    EXPECT_EQ(body["chave"], key_of(test::read_file(dir / "cte-rodoviario-4.00.xml")));
    body["detalhe"]["nProt"] = cte_protocol;
    const HttpRun ce = ws->post("/evento-cte", body.dump(), headers);
    ASSERT_EQ(ce.status, 200) << ce.body;
    EXPECT_EQ(ce.field("cstat"), "135") << ce.body;
    const std::string event = decoded(ce.field("xml"));
    EXPECT_TRUE(valid(event, "CTe/procEventoCTe_v4.00.xsd"));
    EXPECT_NE(event.find("<tpEvento>110180</tpEvento>"), std::string::npos);
  }
}

TEST_F(ExamplesE2E, WalkthroughRunsEndToEndAndAgainOnTheSameState) {
  start();
  ws->add_emitter("DEMO", pki.client_pfx);
  std::string keys[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const fs::path out = m_tmp.path() / ("walkthrough" + std::to_string(run));
    // Both runs start from one number, as two runs within one second would.
    const auto r = walkthrough(out, {"SEFAZ_WALKTHROUGH_NUMBER=4711"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("walkthrough: every answer as expected"), std::string::npos) << r.out;
    for (const char* pdf : {"dacte.pdf", "damdfe.pdf", "carta-correcao.pdf"}) {
      SCOPED_TRACE(pdf);
      ASSERT_TRUE(fs::exists(out / pdf));
      EXPECT_EQ(test::read_file(out / pdf).substr(0, 5), "%PDF-");
    }
    // Base64 fields are shown shortened, never whole: no line of the output
    // holds a document.
    EXPECT_NE(r.out.find("(Base64, "), std::string::npos);
    EXPECT_EQ(e2e::first(r.out, R"(([^\n]{300}))"), "");
    keys[run] = key_of(test::read_file(out / "cte-rodoviario-proc.xml"));
    if (run == 1) {
      EXPECT_NE(r.out.find("was used by an earlier run: trying the next"), std::string::npos) << r.out;
    }
  }
  EXPECT_EQ(keys[0].substr(25, 9), "000004711");
  EXPECT_EQ(keys[1].substr(25, 9), "000004712");
}

TEST_F(ExamplesE2E, WalkthroughStopsAtAnAnswerItDidNotExpect) {
  // The status service answers 107; every document is refused (213).
  start({"--profile", "protocol-reject"});
  ws->add_emitter("DEMO", pki.client_pfx);
  const auto r = walkthrough(m_tmp.path() / "walkthrough");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("walkthrough: cte-rodoviario: cStat 213 (expected 100)"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("every answer as expected"), std::string::npos);
}

} // namespace
