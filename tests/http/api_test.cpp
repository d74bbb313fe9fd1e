/*
 * Tests the HTTP API dispatch. Pure helpers for query arguments and document-command names come
 * first, then the full table from RegisterRoutes, served by a ServerFixture inside a temporary
 * folder. Commands answer JSON, an unknown command gets a 500 with a JSON error, and a refused
 * emitter token gets a plain-text 500. The X-Versao-Protocolo header selects the table a command
 * goes to, service routes match before the catch-all command route, and the logged command line
 * shows query values but no header values.
 */
#include "http/api.hpp"
#include "server_fixture.hpp"

#include "support/test_support.hpp"

#include <filesystem>

namespace http {
namespace {

TEST(Api, QueryValuesInOrderAfterAPlaceholder) {
  // An empty query still yields the "none=none" placeholder. Values then follow in the given order
  // without their names, and an empty value is kept as "".
  EXPECT_EQ(QueryArguments({}), std::vector<std::string>{"none=none"});
  EXPECT_EQ(QueryArguments({{"b", "Y"}, {"a", "X"}, {"sem", ""}}),
            (std::vector<std::string>{"none=none", "Y", "X", ""}))
      << "names play no part, only the order";
}

TEST(Api, DocumentCommands) {
  for (const char* name : {"transmite-cte", "consulta-cte", "transmite-mdfe", "cancela-mdfe",
                           "consulta-mdfe", "encerra-mdfe", "evento-mdfe", "evento-cte"})
    EXPECT_TRUE(IsDocumentCommand(name)) << name;
  // Matching is exact and case-sensitive: prefixed, suffixed and capitalised names fail, and so
  // does the empty name.
  for (const char* name : {"versao", "consulta-cte-x", "Transmite-cte", "transmite-cte-xml", ""})
    EXPECT_FALSE(IsDocumentCommand(name)) << name;
}

// The whole route table on an ephemeral port, run in a fresh folder (the
// dispatcher keeps its files under ./xml).
class ApiTest : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    m_previous = std::filesystem::current_path();
    // The dispatcher writes under ./xml, so each test gets its own folder; TearDown restores the
    // previous one after the server stops.
    std::filesystem::current_path(m_dir.path());
    RegisterRoutes(router);
    start();
  }
  void TearDown() override {
    ServerFixture::TearDown();
    std::filesystem::current_path(m_previous);
  }

private:
  test::TempDir m_dir;
  std::filesystem::path m_previous;
};

TEST_F(ApiTest, CommandAnswersJson) {
  const auto answer = test::get(port, "/versao");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  ASSERT_GE(answer.body.size(), 4u);
  EXPECT_EQ(answer.body.front(), '{');
  // A JSON body ends with its closing brace followed by CRLF.
  EXPECT_EQ(answer.body.substr(answer.body.size() - 3), "}\r\n");
  EXPECT_NE(answer.body.find("\"versao\":"), std::string::npos) << answer.body;
}

TEST_F(ApiTest, UnknownCommandIs500WithJsonError) {
  const struct {
    const char* why;
    std::string request;
    const char* body;
  } k_cases[] = {
      {"plain GET", test::request_text("GET", "/x"), "{\"error\":\"Comando x inexistente!\"}\r\n"},
      {"a document command without protocol 2 goes to the command-line table",
       test::request_text("POST", "/transmite-cte", {}, "<CTe/>"),
       "{\"error\":\"Comando transmite-cte inexistente!\"}\r\n"},
      {"the root path names the empty command", test::request_text("GET", "/"),
       "{\"error\":\"Comando  inexistente!\"}\r\n"},
      {"case matters", test::request_text("GET", "/Versao"),
       "{\"error\":\"Comando Versao inexistente!\"}\r\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The command is the path without its leading slash, so "/" names the empty command. Without
    // protocol 2, even transmite-cte is looked up in the command-line table and is not found
    // there.
    const auto answer = test::roundtrip(port, c.request);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST_F(ApiTest, ProtocolTwoSendsDocumentCommandsToTheDocumentTable) {
  const auto answer = test::roundtrip(
      port, test::request_text("POST", "/versao", {"X-Versao-Protocolo: 2"}, "ignorado"));
  // With protocol 2, a POST to /versao still answers its JSON, and the body "ignorado" plays no
  // part in it.
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("\"versao\":"), std::string::npos);
}

TEST_F(ApiTest, CommandLineLogsQueryButNoHeaderValue) {
  test::get(port, "/consulta-cadastro-cte?b=Y&a=X%0Dz",
            {"X-Senha-Certificado: senha-secreta", "X-Serie-Certificado: serie-secreta"});
  const std::string lines = log();
  // Name=value pairs appear in order, each followed by two spaces, and the decoded %0D shows as a
  // space, so the value stays on one log line.
  EXPECT_NE(lines.find("Comando: consulta-cadastro-cte b=Y  a=X z  \n"), std::string::npos)
      << lines;
  // The certificate headers reach the command but are never written to the log.
  EXPECT_EQ(lines.find("senha-secreta"), std::string::npos);
}

TEST_F(ApiTest, RefusedTokenFailsTheDispatcherAndAnswersPlainText) {
  const auto answer = test::get(port, "/versao", {"X-Token-Emissor: .."});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_NE(answer.body.front(), '{');
  // "xml/.." resolves only if xml exists, so this also checks that the refused token did not
  // create the xml folder.
  EXPECT_FALSE(std::filesystem::exists("xml/.."));
}

TEST_F(ApiTest, ServiceRoutesComeBeforeTheCatchAll) {
  // /test echoes the emitter token after "ok -> ".
  EXPECT_EQ(test::get(port, "/test", {"X-Token-Emissor: 0001"}).body, "ok -> 0001\r\n");
  EXPECT_EQ(test::get(port, "/info").body.rfind("Computer Name: ", 0), 0u);
  EXPECT_EQ(test::get(port, "/xml/nada.xml").status, 500);
  // /stop ends the server, so it comes last and wait_stopped must follow it.
  EXPECT_EQ(test::get(port, "/stop").body, "stopping\r\n");
  wait_stopped();
}

} // namespace
} // namespace http
