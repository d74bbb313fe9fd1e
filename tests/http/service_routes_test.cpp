/*
 * Checks the service's built-in handlers. Most run through a ServerFixture application on
 * loopback. Others call the handler directly with a hand-built TRequest and TResponse while
 * HttpApplication points at a local THTTPApplication. ServiceRoutesTest registers the five routes
 * and starts the server in SetUp. XmlRouteTest then builds a temporary folder tree and makes it
 * the current directory, and ExportacaoRouteTest writes one document into that tree. Direct calls
 * store the application pointer before the handler runs and clear it before the local application
 * goes away.
 */
#include "http/api.hpp"
#include "http/application.hpp"
#include "http/messages.hpp"
#include "server_fixture.hpp"

#include "support/test_support.hpp"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace http {
namespace {

class ServiceRoutesTest : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    router.AddRoute("/test", HandleTest);
    router.AddRoute("/stop", HandleStop);
    router.AddRoute("/info", HandleInfo);
    router.AddRoute("/xml/:arquivo", HandleXml);
    router.AddRoute("/v2/exportacoes", HandleExportacao);
    start();
  }
};

TEST_F(ServiceRoutesTest, TestAnswersTheToken) {
  const auto without = test::get(port, "/test");
  EXPECT_EQ(without.status, 200);
  EXPECT_EQ(without.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(without.body, "ok -> \r\n");
  // A request for /testing reaches the same handler. The body is "ok -> " followed by the
  // X-Token-Emissor value, or nothing when the header is absent.
  EXPECT_EQ(test::get(port, "/testing", {"X-Token-Emissor: 0001"}).body, "ok -> 0001\r\n");
}

TEST_F(ServiceRoutesTest, StopFromLoopbackAnswersAndStops) {
  const auto answer = test::get(port, "/stop");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "stopping\r\n");
  // This join returns only because the loopback /stop made Run finish.
  wait_stopped();
}

TEST(ServiceRoutes, StopFromAnotherAddressIsForbidden) {
  THTTPRouter router;
  THTTPApplication app(router);
  // HandleStop reaches the application through HttpApplication. The pointer is cleared at the end
  // because app is a local.
  HttpApplication.store(&app);
  // Documentation-range IPv4 and IPv6 addresses, a private address, and an empty address all count
  // as not loopback.
  for (const char* ip : {"192.0.2.7", "10.1.2.3", "2001:db8::1", ""}) {
    SCOPED_TRACE(ip);
    THttpRequestInfo info;
    info.remote_ip = ip;
    info.path = "/stop";
    TRequest request(info);
    THttpResponseInfo out;
    TResponse response(out);
    HandleStop(request, response);
    EXPECT_EQ(out.status, 403);
  }
  // No refused call records a stop request.
  EXPECT_FALSE(app.StopRequested());
  HttpApplication.store(nullptr);
}

TEST_F(ServiceRoutesTest, InfoWritesSixLines) {
  const auto answer = test::get(port, "/info");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
  std::istringstream lines(answer.body);
  std::string line;
  for (const char* prefix : {"Computer Name: ", "OS Version: ", "Total Memory: ", "Free Memory: ",
                             "Disk Size: ", "Disk Free: "}) {
    ASSERT_TRUE(std::getline(lines, line));
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(prefix, 0), 0u);
    // getline splits on LF, so each CRLF line keeps its CR at the end.
    EXPECT_EQ(line.back(), '\r');
    const std::string name = prefix;
    if (name.find("Memory") != std::string::npos || name.find("Disk") != std::string::npos) {
      // The memory and disk lines must carry a positive number right after the label.
      EXPECT_GT(std::stoll(line.substr(name.size())), 0);
    }
  }
  EXPECT_FALSE(std::getline(lines, line));
}

class XmlRouteTest : public ServiceRoutesTest {
protected:
  void SetUp() override {
    ServiceRoutesTest::SetUp();
    // The current directory is process-wide, so it is saved here and restored in TearDown.
    m_previous = std::filesystem::current_path();
    // The tree holds a file in token folder 0001, one directly in xml, a subfolder eventos under
    // 0001, and segredo.xml outside xml.
    dir.write("xml/0001/a.b-c_d.xml", "<a>\r\n\xC3\xA7</a>");
    dir.write("xml/raiz.xml", "<raiz/>");
    dir.write("xml/0001/eventos/e.xml", "<e/>");
    dir.write("segredo.xml", "<segredo/>");
    // Switching the current directory makes the handler's relative xml folder resolve inside the
    // temporary tree.
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    // The previous directory is restored before the base fixture stops the server.
    std::filesystem::current_path(m_previous);
    ServiceRoutesTest::TearDown();
  }

  test::TempDir dir;

private:
  std::filesystem::path m_previous;
};

TEST_F(XmlRouteTest, ServesTheTokensFileByteForByte) {
  const auto answer = test::get(port, "/xml/a.b-c_d.xml", {"X-Token-Emissor: 0001"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "application/xml");
  // The body matches byte for byte, including the CRLF and the two UTF-8 bytes.
  EXPECT_EQ(answer.body, "<a>\r\n\xC3\xA7</a>");
  EXPECT_EQ(test::get(port, "/xml/raiz.xml").body, "<raiz/>") << "no token: the xml folder itself";
}

TEST_F(XmlRouteTest, AnythingButAPlainFileInTheTokensFolderIs500) {
  const struct {
    const char* why;
    const char* target;
    const char* token;
  } k_cases[] = {
      {"missing file", "/xml/nao.xml", "X-Token-Emissor: 0001"},
      {"token climbs out", "/xml/segredo.xml", "X-Token-Emissor: .."},
      {"token with a backslash", "/xml/a.b-c_d.xml", "X-Token-Emissor: 0001\\"},
      {"token with a slash", "/xml/segredo.xml", "X-Token-Emissor: 0001/../.."},
      {"token with a colon", "/xml/raiz.xml", "X-Token-Emissor: c:"},
      {"token is a dot", "/xml/raiz.xml", "X-Token-Emissor: ."},
      {"name climbs out", "/xml/..", "X-Token-Emissor: 0001"},
      {"a folder", "/xml/eventos", "X-Token-Emissor: 0001"},
  };
  // Every case gets a plain-text 500 with no '<', so no XML content appears in a refusal. Tokens
  // that are ".." or ".", or that contain a slash, backslash or colon, are refused. So are a ".."
  // name and a folder name.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer = test::get(port, c.target, {c.token});
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body.find('<'), std::string::npos);
  }
}

} // namespace
} // namespace http

namespace http {
namespace {

// Health and metrics as a client at `ip` gets them, with `allowed` set.
THttpResponseInfo monitoring(void (*handler)(TRequest&, TResponse&), const char* ip,
                             const std::vector<std::string>& allowed) {
  THTTPRouter router;
  THTTPApplication app(router);
  // The allow list holds addresses or CIDR ranges. An empty list still lets loopback through, as
  // the checks below show.
  app.SetMonitoringAccess(TMonitoringAccess(allowed));
  HttpApplication.store(&app);
  THttpRequestInfo info;
  info.remote_ip = ip;
  TRequest request(info);
  THttpResponseInfo out;
  TResponse response(out);
  handler(request, response);
  // out is returned only after Flush, so the checks read the finished response.
  response.Flush();
  HttpApplication.store(nullptr);
  return out;
}

TEST(ServiceRoutes, HealthAndMetricsOnlyForAllowedClients) {
  for (auto* handler : {HandleHealth, HandleMetrics}) {
    const auto refused = monitoring(handler, "192.0.2.7", {});
    EXPECT_EQ(refused.status, 403);
    // The refusal body is the monitoring message followed by CRLF.
    EXPECT_EQ(refused.content_text.value_or(""),
              std::string(messages::k_monitoramento_nao_permitido) + "\r\n");
    // A /24 range containing the address admits it, and loopback is admitted with an empty list.
    EXPECT_NE(monitoring(handler, "192.0.2.7", {"192.0.2.0/24"}).status, 403);
    EXPECT_NE(monitoring(handler, "127.0.0.1", {}).status, 403);
  }
  // IPv6 loopback also passes. Metrics then answer 200 with a versioned plain-text content type.
  const auto metrics = monitoring(HandleMetrics, "::1", {});
  EXPECT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.content_type, "text/plain; version=0.0.4; charset=utf-8");
}

// "/v2/exportacoes": the month's ZIP of the request's emitter folder, and the
// request checks before anything is read.
class ExportacaoRouteTest : public XmlRouteTest {
protected:
  void SetUp() override {
    XmlRouteTest::SetUp();
    // One document file goes into token folder 0001, named after the key with a "-cte.xml" suffix.
    // Its emission date falls in the month the test asks for.
    const std::string key = "35261211222333000181570010000000011000000010";
    dir.write("xml/0001/" + key + "-cte.xml",
              "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte><ide><dhEmi>"
              "2026-12-01T09:00:00-03:00</dhEmi></ide></infCte></CTe><protCTe versao=\"4.00\"><infProt><chCTe>" +
                  key + "</chCTe><cStat>100</cStat></infProt></protCTe></cteProc>");
  }
};

TEST_F(ExportacaoRouteTest, AnswersTheMonthsArchive) {
  const auto answer =
      test::get(port, "/v2/exportacoes?emissor=11.222.333%2F0001-81&mes=2026-12", {"X-Token-Emissor: 0001"});
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), "application/zip");
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"11222333000181-2026-12.zip\"");
  EXPECT_EQ(answer.header("X-Total-Documentos"), "1");
  EXPECT_EQ(answer.header("X-Total-Eventos"), "0");
  // "PK" opens a ZIP local file header, so the archive holds at least one entry.
  EXPECT_EQ(answer.body.substr(0, 2), "PK");
  // Another month, another emitter folder: empty archives.
  for (const auto& [target, token] : {std::pair{"/v2/exportacoes?emissor=11222333000181&mes=2026-11", "0001"},
                                      std::pair{"/v2/exportacoes?emissor=11222333000181&mes=2026-12", "0002"}}) {
    const auto empty = test::get(port, target, {std::string("X-Token-Emissor: ") + token});
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.header("X-Total-Documentos"), "0");
    EXPECT_EQ(empty.body.substr(0, 4), std::string("PK\x05\x06", 4)) << "an empty ZIP is its end record alone";
  }
  // No entry whose name starts with "sefaz-exportacao" may remain in the temporary folder.
  EXPECT_TRUE(std::none_of(std::filesystem::directory_iterator(std::filesystem::temp_directory_path()),
                           std::filesystem::directory_iterator(), [](const auto& e) {
                             return e.path().filename().string().rfind("sefaz-exportacao", 0) == 0;
                           }))
      << "the temporary archive is removed";
}

// Every refusal answers JSON with its message under "erro". The emitter is checked by its check
// digits, so changing only the last digit is refused. A path longer than the route gives 404, and
// POST gives 405.
TEST_F(ExportacaoRouteTest, RefusesWhatItCannotExport) {
  const struct {
    const char* why;
    const char* method;
    const char* target;
    const char* token;
    int status;
    const char* error;
  } k_cases[] = {
      {"wrong check digits", "GET", "/v2/exportacoes?emissor=11222333000180&mes=2026-12", "0001", 400,
       "Emissor inválido: \"11222333000180\" (informe o CNPJ do emitente em emissor=)"},
      {"no emitter", "GET", "/v2/exportacoes?mes=2026-12", "0001", 400,
       "Emissor inválido: \"\" (informe o CNPJ do emitente em emissor=)"},
      {"month 13", "GET", "/v2/exportacoes?emissor=11222333000181&mes=2026-13", "0001", 400,
       "Mês inválido: \"2026-13\" (informe mes=AAAA-MM)"},
      {"token climbs out", "GET", "/v2/exportacoes?emissor=11222333000181&mes=2026-12", "..", 400,
       "Token do emissor inválido: \"..\""},
      {"a longer path", "GET", "/v2/exportacoes/x?emissor=11222333000181&mes=2026-12", "0001", 404,
       "Rota inexistente: /v2/exportacoes/x"},
      {"not a GET", "POST", "/v2/exportacoes?emissor=11222333000181&mes=2026-12", "0001", 405,
       "Método POST não aceito em /v2/exportacoes"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer =
        test::roundtrip(port, test::request_text(c.method, c.target,
                                                 {std::string("X-Token-Emissor: ") + c.token, "Content-Length: 0"}));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(answer.body, nullptr, false).value("erro", ""), c.error) << answer.body;
  }
}

} // namespace
} // namespace http
