// What an operator watches: /health, /metrics read by a real Prometheus
// text-format parser, and the JSON log lines, from the real server talking to
// sefaz-sim.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using e2e::HttpRun;
using e2e::Workspace;

// Debian's interpreter, which sees Debian's python3-prometheus-client.
constexpr const char* k_python = "/usr/bin/python3";
// Reads the exposition text of argv[1] with prometheus_client's parser and
// prints each family as {"name", "type", "samples": [[name, labels, value]]}.
constexpr const char* k_parser = R"(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
text = open(sys.argv[1], encoding='utf-8').read()
print(json.dumps([{'name': f.name, 'type': f.type,
                   'samples': [[s.name, s.labels, s.value] for s in f.samples]}
                  for f in text_string_to_metric_families(text)]))
)";

// Fixture on SimE2E: each test calls start(), optionally with simulator options, before using ws,
// and metrics() is the way these tests read /metrics as the parser sees it.
class OperationsE2E : public e2e::SimE2E {
protected:
  // The families of /metrics as the parser read them; fails the test when it
  // refuses the text.
  nlohmann::json metrics() {
    const HttpRun answer = ws->get("/metrics");
    EXPECT_EQ(answer.status, 200);
    // The scrape goes to a file because the parser script reads its text from the path in argv[1],
    // not from standard input.
    const fs::path file = m_tmp.write("metrics.txt", answer.body);
    // The parser runs as a separate process, so a text that prometheus_client refuses shows up as
    // a nonzero exit code with its message in r.err.
    const auto r = test::run_process(k_python, {"-c", k_parser, file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err << answer.body;
    // After a failed parse an empty array comes back instead of a throw, so family() finds nothing
    // and samples() returns empty; the failure is already recorded by the EXPECT above.
    return r.exit_code == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::array();
  }
};

// Returns the first family whose parsed name equals `name`, or null when none does; the names
// looked up here lack the "_total" suffix that their counter samples carry.
const nlohmann::json* family(const nlohmann::json& families, const std::string& name) {
  for (const auto& f : families)
    if (f.at("name") == name)
      return &f;
  return nullptr;
}

// The samples named `name` whose labels include every pair of `labels`.
std::vector<nlohmann::json> samples(const nlohmann::json& families, const std::string& name,
                                    const nlohmann::json& labels = nlohmann::json::object()) {
  std::vector<nlohmann::json> found;
  for (const auto& f : families)
    for (const auto& s : f.at("samples")) {
      // Each sample is [name, labels, value] as the parser script prints it, so s[1] is the label
      // object and s[2] the number.
      if (s[0] != name)
        continue;
      bool match = true;
      // A pair matches only when the sample has that key with an equal value; an empty `labels`
      // matches every sample of the name, so samples(f, "x_total") returns all its series.
      for (const auto& [k, v] : labels.items())
        match = match && s[1].contains(k) && s[1][k] == v;
      if (match)
        found.push_back(s);
    }
  return found;
}

double value_of(const nlohmann::json& families, const std::string& name,
                const nlohmann::json& labels) {
  const auto found = samples(families, name, labels);
  // Returns -1 when no sample or several samples match, so an ambiguous label filter fails a
  // comparison with 1 instead of silently picking one series.
  return found.size() == 1 ? found[0][2].get<double>() : -1;
}

TEST_F(OperationsE2E, HealthIs200WithEveryCheckAnd503WhenTheSchemasAreGone) {
  start();
  const HttpRun ok = ws->get("/health");
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json.at("ok"), true);
  std::vector<std::string> names;
  // Every check must be ok and carry a non-empty detail; the names are gathered to compare their
  // order below.
  for (const auto& c : ok.json.at("checks")) {
    names.push_back(c.at("name"));
    EXPECT_EQ(c.at("ok"), true) << c.dump();
    EXPECT_FALSE(c.at("detail").get<std::string>().empty());
  }
  // The order is fixed, which is why checks[0] (CT-e schemas) and checks[3] (CT-e services) are
  // addressed by index below.
  EXPECT_EQ(names, (std::vector<std::string>{"schemas_cte", "schemas_mdfe", "schemas_nfe",
                                             "servicos_cte", "servicos_mdfe", "servicos_nfe"}));
  EXPECT_EQ(ok.body.find(ws->dir().string()), std::string::npos) << "no path of the server's disk";
  // Counts the .xsd files of the shared CT-e schema folder so the first check's detail, which
  // reports how many schemas were readable, can be compared exactly.
  int xsd = 0;
  for (const auto& entry : fs::directory_iterator(test::shared_dir() / "schemas" / "CTe"))
    xsd += entry.path().extension() == ".xsd";
  EXPECT_EQ(ok.json["checks"][0]["detail"],
            "Schemas/CTe: " + std::to_string(xsd) + " esquema(s) legível(is)");
  // The workspace's tables beside the executable are the ones checked.
  EXPECT_NE(ok.json["checks"][3]["detail"].get<std::string>().find("CTeServicos.ini"),
            std::string::npos)
      << ok.body;

  // The folder is renamed rather than deleted so it can be put back and health can be seen to
  // recover.
  fs::rename(ws->dir() / "Schemas", ws->dir() / "Schemas.fora");
  const HttpRun gone = ws->get("/health");
  EXPECT_EQ(gone.status, 503) << gone.body;
  EXPECT_EQ(gone.json.at("ok"), false);
  EXPECT_EQ(gone.json["checks"][0]["ok"], false);
  // Only the schema check fails, yet the whole answer turns 503: one failing check is enough.
  EXPECT_EQ(gone.json["checks"][3]["ok"], true) << "the tables are still there";
  fs::rename(ws->dir() / "Schemas.fora", ws->dir() / "Schemas");
  // Back to 200 without a restart, so the server looks at the folder again on each /health rather
  // than keeping the earlier result.
  EXPECT_EQ(ws->get("/health").status, 200);
}

TEST_F(OperationsE2E, MetricsParseAndCountRequestsExchangesAndTheCertificate) {
  start();
  // One answered status query, one unknown path with a query string and one /xml request give
  // three distinct route labels before the scrape.
  EXPECT_EQ(ws->get("/status-sefaz-cte").field("cstat"), "107");
  const HttpRun unknown = ws->get("/nao-existe/123?x=1");
  ws->get("/xml/nada.xml");
  const auto families = metrics();

  const nlohmann::json* requests = family(families, "sefaz_monitor_http_requests");
  ASSERT_NE(requests, nullptr) << families.dump();
  EXPECT_EQ(requests->at("type"), "counter");
  EXPECT_EQ(value_of(families, "sefaz_monitor_http_requests_total",
                     {{"route", "status-sefaz-cte"}, {"status", "200"}}),
            1);
  // The expected status label is whatever the catch-all answered, taken from the kept `unknown`
  // run.
  EXPECT_EQ(value_of(families, "sefaz_monitor_http_requests_total",
                     {{"route", "*"}, {"status", std::to_string(unknown.status)}}),
            1)
      << "an unknown command is counted under the catch-all, not its path";
  EXPECT_EQ(
      samples(families, "sefaz_monitor_http_requests_total", {{"route", "/xml/:arquivo"}}).size(),
      1u)
      << "the route template, not the file name";
  // No series may carry the raw unknown path, so arbitrary paths cannot each add a new label
  // value.
  for (const auto& s : samples(families, "sefaz_monitor_http_requests_total"))
    EXPECT_EQ(s[1]["route"].get<std::string>().find("nao-existe"), std::string::npos) << s.dump();

  const nlohmann::json* latency = family(families, "sefaz_monitor_http_request_duration_seconds");
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(latency->at("type"), "histogram");
  // After one request both the _count and the +Inf bucket are 1, since the +Inf bucket holds every
  // observation.
  EXPECT_EQ(value_of(families, "sefaz_monitor_http_request_duration_seconds_count",
                     {{"route", "status-sefaz-cte"}}),
            1);
  EXPECT_EQ(value_of(families, "sefaz_monitor_http_request_duration_seconds_bucket",
                     {{"route", "status-sefaz-cte"}, {"le", "+Inf"}}),
            1);

  const auto exchanges =
      samples(families, "sefaz_monitor_sefaz_exchanges_total", {{"cstat", "107"}});
  ASSERT_EQ(exchanges.size(), 1u) << families.dump();
  // rfind(prefix, 0) == 0 tests that the service label begins with CTeStatusServico.
  EXPECT_EQ(exchanges[0][1]["service"].get<std::string>().rfind("CTeStatusServico", 0), 0u)
      << exchanges[0];
  EXPECT_EQ(exchanges[0][2], 1);
  ASSERT_NE(family(families, "sefaz_monitor_sefaz_transport_failures"), nullptr);
  // The failure family is exposed even with no failure yet, but without any sample.
  EXPECT_TRUE(samples(families, "sefaz_monitor_sefaz_transport_failures_total").empty());

  const auto certificates = samples(families, "sefaz_monitor_certificate_expiry_days");
  ASSERT_EQ(certificates.size(), 1u) << families.dump();
  EXPECT_EQ(family(families, "sefaz_monitor_certificate_expiry_days")->at("type"), "gauge");
  EXPECT_FALSE(certificates[0][1]["serial"].get<std::string>().empty());
  EXPECT_EQ(certificates[0][1]["cnpj"].get<std::string>().size(), 14u);
  // The gauge holds one series for the workspace certificate, labelled by serial and a
  // 14-character CNPJ, with a positive number of days.
  EXPECT_GT(certificates[0][2].get<double>(), 0) << "the test certificate is valid";
}

TEST_F(OperationsE2E, TransportFailuresAreCountedByService) {
  // The http500 profile makes the status query fail at transport level, so exactly one failure
  // series for the CT-e status service appears, with value 1.
  start({"--profile", "http500"});
  const HttpRun status = ws->get("/status-sefaz-cte");
  EXPECT_EQ(status.status, 500) << status.body;
  const auto families = metrics();
  const auto failures = samples(families, "sefaz_monitor_sefaz_transport_failures_total");
  ASSERT_EQ(failures.size(), 1u) << families.dump();
  EXPECT_EQ(failures[0][1]["service"].get<std::string>().rfind("CTeStatusServico", 0), 0u);
  EXPECT_EQ(failures[0][2], 1);
}

TEST_F(OperationsE2E, JsonLogLinesCarryTheRequestsFieldsAndTextStaysTheDefault) {
  start();
  ws->get("/status-sefaz-cte");
  const std::string text_log = ws->server_log();
  // With the default format every line must fit this whole pattern: day/month, a time, then the
  // message.
  static const std::regex k_text_line(R"(\d\d/\d\d \d\d:\d\d:\d\d .*)");
  std::istringstream text_lines(text_log);
  for (std::string line; std::getline(text_lines, line);)
    EXPECT_TRUE(std::regex_match(line, k_text_line)) << line;

  // The server is stopped so the following request runs it with the JSON format.
  ws->stop_http();
  ws->set_server_args({"--log-format", "json"});
  ws->get("/status-sefaz-cte", {"X-Token-Emissor: E2E"});
  // The certificate password header is sent only to check that its value never appears in the log.
  ws->get("/test", {"X-Senha-Certificado: segredo-que-nao-vai-ao-log"});
  ws->stop_http();
  const std::string log = ws->server_log();
  EXPECT_EQ(log.find("segredo-que-nao-vai-ao-log"), std::string::npos);
  // A local time with milliseconds and a numeric UTC offset.
  static const std::regex k_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  std::istringstream lines(log);
  bool command_line = false, access_line = false;
  for (std::string line; std::getline(lines, line);) {
    // With exceptions off, a line that is not JSON parses to a discarded value, so the ASSERT
    // below fails the test instead of throwing.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    EXPECT_TRUE(std::regex_match(j.at("time").get<std::string>(), k_time)) << line;
    EXPECT_TRUE(j.contains("level") && j.contains("message")) << line;
    const std::string message = j.at("message");
    // The command line carries the emitter token from X-Token-Emissor and the command name as
    // separate fields.
    if (message.rfind("Comando: status-sefaz-cte", 0) == 0) {
      command_line = true;
      EXPECT_EQ(j.value("token", ""), "E2E") << line;
      EXPECT_EQ(j.value("command", ""), "status-sefaz-cte") << line;
    }
    // The access line carries the answer's cStat and a numeric duration in milliseconds.
    if (message.find("GET /status-sefaz-cte 200") != std::string::npos) {
      access_line = true;
      EXPECT_EQ(j.value("cStat", ""), "107") << line;
      EXPECT_TRUE(j.contains("duration_ms") && j["duration_ms"].is_number()) << line;
    }
  }
  EXPECT_TRUE(command_line) << log;
  EXPECT_TRUE(access_line) << log;
}

} // namespace
