// Instants, coded values, exchange files and PDFs end to end: the real
// sefaz-monitor, through its command line and its HTTP server, against a
// sefaz-sim that refuses a malformed Content-Type. Run under the computer
// zones UTC and Asia/Tokyo: no assertion depends on the host's zone.

#include "e2e/sim_workspace.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::HttpRun;
using e2e::Workspace;
using e2e::replace_all;
using e2e::decoded;
using e2e::sample;

constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
const std::vector<std::string> k_documento = {"X-Versao-Protocolo: 2"};

std::string cte_xml(int n) {
  return replace_all(replace_all(sample("cte-rodoviario-nao-assinado.xml"), "78408960000182", k_cnpj),
                     "<nCT>4</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}

std::string first_of(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

// Seconds between "yyyy-mm-ddThh:nn:ss±hh:mm" and now.
long long seconds_from_now(const std::string& stamp) {
  std::tm tm{};
  if (stamp.size() != 25 || !strptime(stamp.substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return 1LL << 40;
  const int sign = stamp[19] == '-' ? -1 : 1;
  const long long offset = sign * (std::stoi(stamp.substr(20, 2)) * 3600 + std::stoi(stamp.substr(23, 2)) * 60);
  return static_cast<long long>(timegm(&tm)) - offset - static_cast<long long>(std::time(nullptr));
}

// The computer's zone for the program's processes started from here on.
class HostZone {
public:
  explicit HostZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~HostZone() {
    if (m_old) setenv("TZ", m_old->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  HostZone(const HostZone&) = delete;
  HostZone& operator=(const HostZone&) = delete;

private:
  std::optional<std::string> m_old;
};

class InstantesE2E : public e2e::SimE2E {
protected:
  void start() {
    const fs::path root = m_tmp.path() / ("run" + std::to_string(++m_runs));
    fs::create_directories(root / "work");
    ws.reset();
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", std::vector<std::string>{});
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }
  int requests() const {
    const std::string log = "\n" + sim->log();
    int n = 0;
    for (size_t at = log.find("\nPOST "); at != std::string::npos; at = log.find("\nPOST ", at + 1)) ++n;
    return n;
  }
  std::string processed(const std::string& key) const {
    const fs::path file = ws->xml_dir() / (key + "-cte.xml");
    return fs::exists(file) ? test::read_file(file) : std::string();
  }
};

} // namespace

// dhEmi -02:00 (summer time of 2012) is signed and authorized as written;
// dhEvento of a cancellation is the legal time of the CT-e's state (RS,
// Brasília time, -03:00 today) and the current instant, on any host zone.
TEST_F(InstantesE2E, InstantsKeepTheirOffsetAndEventsUseTheStatesLegalTime) {
  int n = 0;
  for (const char* zone : {"UTC", "Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    const HostZone host(zone);
    start();
    // Command line.
    ++n;
    const CliRun cli = ws->cli({"transmite-cte-xml", write("cte-" + std::to_string(n) + ".xml", cte_xml(n)).string()});
    ASSERT_EQ(cli.field("cStat"), "100") << cli.text();
    // HTTP.
    const HttpRun http = ws->post("/transmite-cte", cte_xml(++n), k_documento);
    ASSERT_EQ(http.field("cstat"), "100") << http.body;
    const std::string proc = decoded(http.field("xml"));
    EXPECT_NE(proc.find("<dhEmi>2012-01-06T17:25:56-02:00</dhEmi>"), std::string::npos) << proc.substr(0, 600);
    int saved = 0;
    for (const auto& f : fs::directory_iterator(ws->xml_dir())) {
      const std::string name = f.path().filename().string();
      if (name.size() > 12 && name.substr(name.size() - 8) == "-cte.xml") {
        ++saved;
        EXPECT_NE(test::read_file(f.path()).find("<dhEmi>2012-01-06T17:25:56-02:00</dhEmi>"), std::string::npos)
            << name;
      }
    }
    EXPECT_EQ(saved, 2);

    const std::string chave = first_of(proc, "<chCTe>([0-9]{44})</chCTe>");
    const CliRun canc = ws->cli({"cancela-cte-por-chave", chave, "Cancelamento por erro de digitacao"});
    ASSERT_EQ(canc.field("cStat"), "135") << canc.text();
    std::string evento;
    for (const auto& f : fs::recursive_directory_iterator(ws->dir() / "xml"))
      if (f.path().filename().string().find("-procEventoCTe.xml") != std::string::npos)
        evento = test::read_file(f.path());
    const std::string dhEvento = first_of(evento, "<dhEvento>([^<]*)</dhEvento>");
    EXPECT_EQ(dhEvento.substr(dhEvento.size() < 6 ? 0 : dhEvento.size() - 6), "-03:00") << evento.substr(0, 800);
    EXPECT_LT(std::llabs(seconds_from_now(dhEvento)), 600) << dhEvento;
  }
}

// dhEmi "yyyy-mm-ddThh:nn:ss±hh:mm" for instant `t` written with offset
// `minutos` (east of UTC), whatever the computer's zone.
std::string stamp(std::time_t t, int minutos) {
  const std::time_t local = t + static_cast<std::time_t>(minutos) * 60;
  std::tm tm{};
  gmtime_r(&local, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  const int m = minutos < 0 ? -minutos : minutos;
  char fuso[16];
  std::snprintf(fuso, sizeof fuso, "%c%02d:%02d", minutos < 0 ? '-' : '+', m / 60, m % 60);
  return std::string(buf) + fuso;
}

// The authoriser compares dhEmi with the receipt as instants (the manual's
// 212, five minutes of tolerance): the present written with any offset is
// authorized as written; an emission an hour ahead is refused. A program that
// put the computer's offset on the document's wall clock would move the
// +09:00 instant nine hours ahead on a UTC host and be refused.
TEST_F(InstantesE2E, EmissionIsComparedWithTheReceiptAsAnInstant) {
  const std::time_t agora = std::time(nullptr);
  const struct { const char* why; std::string dhEmi; const char* cStat; } k_cases[] = {
      {"the present in Brasília time", stamp(agora, -180), "100"},
      {"the present in Acre time", stamp(agora, -300), "100"},
      {"the present with +09:00", stamp(agora, 540), "100"},
      {"an hour ahead of the receipt", stamp(agora + 3600, -180), "212"},
  };
  int n = 100;
  for (const char* zone : {"UTC", "Asia/Tokyo"}) {
    const HostZone host(zone);
    start();
    for (const auto& c : k_cases) {
      SCOPED_TRACE(std::string(zone) + ": " + c.why + " " + c.dhEmi);
      const auto xml = [&](int numero) {
        return replace_all(cte_xml(numero), "<dhEmi>2012-01-06T17:25:56-02:00</dhEmi>", "<dhEmi>" + c.dhEmi + "</dhEmi>");
      };
      ++n;
      const CliRun cli = ws->cli({"transmite-cte-xml", write("agora-" + std::to_string(n) + ".xml", xml(n)).string()});
      EXPECT_EQ(cli.field("cStat"), c.cStat) << cli.text();
      const HttpRun http = ws->post("/transmite-cte", xml(++n), k_documento);
      EXPECT_EQ(http.field("cstat"), c.cStat) << http.body;
      if (std::string(c.cStat) == "100") {
        EXPECT_NE(decoded(http.field("xml")).find("<dhEmi>" + c.dhEmi + "</dhEmi>"), std::string::npos);
      }
    }
  }
}

// tpServ 5 is in no list of the CT-e layouts (9 is the GTV-e's): loading
// fails naming the element and the value, and nothing is sent, through either
// front end.
TEST_F(InstantesE2E, ACodedValueOutsideItsListIsAnErrorAndNothingIsSent) {
  start();
  const std::string multimodal = replace_all(
      replace_all(sample("cte-multimodal-nao-assinado.xml"), "<tpServ>0</tpServ>", "<tpServ>5</tpServ>"),
      "<UF>XX</UF>", "<UF>SP</UF>");
  const CliRun cli = ws->cli({"transmite-cte-xml", write("multimodal.xml", multimodal).string()});
  const std::string cli_text = cli.text();
  EXPECT_NE(cli_text.find("tpServ: \"5\""), std::string::npos) << cli_text;
  EXPECT_EQ(cli.field("cStat"), "<absent>") << cli_text;
  const HttpRun http = ws->post("/transmite-cte", multimodal, k_documento);
  EXPECT_NE(http.body.find("tpServ: \\\"5\\\""), std::string::npos) << http.body;
  EXPECT_EQ(http.field("cstat"), "<absent>") << http.body;
  EXPECT_EQ(requests(), 0) << sim->log();
}

// Exchange files named by the call's second are never overwritten: a file of
// that name gets company ("-2", "-3" before ".xml"). Files for the coming minutes
// are put there first, so every call of this test finds its names taken.
// The simulator refuses a Content-Type naming the charset twice (415), so
// every answer here also shows the header is well formed.
TEST_F(InstantesE2E, ExchangeFilesAreNeverOverwritten) {
  start();
  const fs::path dir = ws->xml_dir();
  fs::create_directories(dir);
  const std::time_t agora = std::time(nullptr);
  std::set<std::string> ocupados;
  for (std::time_t t = agora - 5; t < agora + 300; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char prefixo[32];
    std::strftime(prefixo, sizeof prefixo, "%Y%m%d%H%M%S", &tm);
    for (const char* sufixo : {"-ped-sta.xml", "-sta.xml"}) {
      const std::string nome = std::string(prefixo) + sufixo;
      std::ofstream(dir / nome) << "<ocupado/>";
      ocupados.insert(nome);
    }
  }
  const CliRun cli = ws->cli({"status-sefaz-cte"});
  EXPECT_EQ(cli.field("cStat"), "107") << cli.text();
  const HttpRun http = ws->get("/status-sefaz-cte");
  EXPECT_EQ(http.field("cstat"), "107") << http.body;

  int pedidos = 0, respostas = 0;
  for (const auto& f : fs::directory_iterator(dir)) {
    const std::string nome = f.path().filename().string();
    const std::string texto = test::read_file(f.path());
    if (ocupados.count(nome)) {
      EXPECT_EQ(texto, "<ocupado/>") << nome;
      continue;
    }
    // "-2", or "-3" when both calls fell in one second.
    if (std::regex_match(nome, std::regex("[0-9]{14}-ped-sta-[23]\\.xml"))) {
      ++pedidos;
      // The status of layout 4.00 (the default VersaoCTe).
      EXPECT_NE(texto.find("<consStatServCTe"), std::string::npos) << nome;
    } else if (std::regex_match(nome, std::regex("[0-9]{14}-sta-[23]\\.xml"))) {
      ++respostas;
      EXPECT_NE(texto.find("<retConsStatServCTe"), std::string::npos) << nome;
    }
  }
  EXPECT_EQ(pedidos + respostas, 4) << sim->log();
  EXPECT_EQ(sim->log().find(" 415 "), std::string::npos) << sim->log();
}

// Concurrent /gera-dacte of one key, each request with a content of its own:
// every answer is the PDF of its request, the file stays in the emitter's
// folder under the PDF folder and no temporary file is left.
TEST_F(InstantesE2E, EachDacteRequestAnswersItsOwnPdf) {
  start();
  const std::string base = sample("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  const std::string chave = first_of(base, "<chCTe>([0-9]{44})</chCTe>");
  const std::string xobs = first_of(base, "<xObs>([^<]*)</xObs>");
  ASSERT_FALSE(xobs.empty());
  ws->start_http();
  constexpr int k_requests = 24;
  std::vector<HttpRun> answers(k_requests);
  std::vector<std::thread> clients;
  for (int i = 0; i < k_requests; ++i)
    clients.emplace_back([&, i] {
      answers[static_cast<std::size_t>(i)] = ws->post(
          "/gera-dacte", replace_all(base, "<xObs>" + xobs + "</xObs>", "<xObs>MARCA" + std::to_string(1000 + i) + "</xObs>"));
    });
  for (auto& c : clients) c.join();
  for (int i = 0; i < k_requests; ++i) {
    SCOPED_TRACE(i);
    const HttpRun& a = answers[static_cast<std::size_t>(i)];
    ASSERT_EQ(a.status, 200) << a.body.substr(0, 300);
    const fs::path pdf = m_tmp.write("dacte-" + std::to_string(i) + ".pdf", a.body);
    const std::string texto = test::run_process("/usr/bin/pdftotext", {pdf.string(), "-"}).out;
    EXPECT_NE(texto.find("MARCA" + std::to_string(1000 + i)), std::string::npos);
    for (int j = 0; j < k_requests; ++j)
      if (j != i) {
        EXPECT_EQ(texto.find("MARCA" + std::to_string(1000 + j)), std::string::npos) << j;
      }
  }
  const fs::path pasta = ws->dir() / "pdf" / e2e::k_token;
  EXPECT_TRUE(fs::exists(pasta / (chave + "-cte.pdf"))) << pasta;
  for (const auto& f : fs::recursive_directory_iterator(ws->dir() / "pdf"))
    EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << f.path();
}
