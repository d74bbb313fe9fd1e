#include "http/router.hpp"

#include <gtest/gtest.h>

namespace http {
namespace {

// The templates of the service's route table, each handler naming its route.
class RouterTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* pattern : {"/test", "/stop", "/info", "/xml/:arquivo", "/damdfe",
                                "/carta-correcao-cte", "/gera-dacte", "/cancela-cte", "*"})
      router.AddRoute(pattern,
                      [name = std::string(pattern)](TRequest&, TResponse& r) { r.SetText(name); });
  }

  // The pattern of the route chosen for `path`, and the captured parameters.
  std::pair<std::string, TNameValueList> route_of(const std::string& path) {
    THttpRequestInfo info;
    info.path = path;
    TRequest request(info);
    THttpResponseInfo out;
    TResponse response(out);
    router.FindHandler(request, fallback)(request, response);
    response.Flush();
    std::string text = out.content_text.value_or("");
    if (text.size() >= 2)
      text.resize(text.size() - 2);
    return {text, request.PathParams()};
  }

  THTTPRouter router;
  TRouteHandler fallback = [](TRequest&, TResponse& r) { r.SetText("fallback"); };
};

TEST_F(RouterTest, TemplatesMatchPathsThatBeginWithThem) {
  const struct {
    const char* why;
    const char* path;
    const char* route;
    TNameValueList params;
  } k_cases[] = {
      {"exact", "/test", "/test", {}},
      {"prefix", "/testing", "/test", {}},
      {"prefix of a longer command", "/cancela-cte-por-chave", "/cancela-cte", {}},
      {"prefix with a suffix", "/gera-dacte-xml", "/gera-dacte", {}},
      {"parameter with dots, hyphen, underscore",
       "/xml/a.b-c_d.xml",
       "/xml/:arquivo",
       {{"arquivo", "a.b-c_d.xml"}}},
      {"parameter stops at a slash", "/xml/a/b.xml", "/xml/:arquivo", {{"arquivo", "a"}}},
      {"parameter stops at a blank (decoded +)",
       "/xml/a b.xml",
       "/xml/:arquivo",
       {{"arquivo", "a"}}},
      {"empty parameter does not match", "/xml/", "*", {}},
      {"case-sensitive", "/TEST", "*", {}},
      {"not anchored elsewhere", "/x/test", "*", {}},
      {"root", "/", "*", {}},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto [route, params] = route_of(c.path);
    EXPECT_EQ(route, c.route);
    EXPECT_EQ(params, c.params);
  }
}

TEST_F(RouterTest, FallbackWithoutCatchAllAndCatchAllAnywhereInTheTable) {
  THTTPRouter first_star;
  first_star.AddRoute("*", [](TRequest&, TResponse& r) { r.SetText("*"); });
  first_star.AddRoute("/a", [](TRequest&, TResponse& r) { r.SetText("/a"); });
  THttpRequestInfo info;
  info.path = "/a";
  TRequest request(info);
  THttpResponseInfo out;
  TResponse response(out);
  first_star.FindHandler(request, fallback)(request, response);
  response.Flush();
  EXPECT_EQ(out.content_text, "/a\r\n") << "specific routes come before the catch-all";

  THTTPRouter empty;
  THttpResponseInfo out2;
  TResponse response2(out2);
  empty.FindHandler(request, fallback)(request, response2);
  response2.Flush();
  EXPECT_EQ(out2.content_text, "fallback\r\n");
}

TEST(Router, CompileTemplateGivesAnchoredExpressionAndNames) {
  std::vector<std::string> names;
  EXPECT_EQ(THTTPRouter::CompileTemplate("/xml/:arquivo", names), R"(^/xml/([\.\w_-]+))");
  EXPECT_EQ(names, std::vector<std::string>{":arquivo"});
  names.clear();
  EXPECT_EQ(THTTPRouter::CompileTemplate("/a/:x/b/:y", names), R"(^/a/([\.\w_-]+)/b/([\.\w_-]+))");
  EXPECT_EQ(names, (std::vector<std::string>{":x", ":y"}));
}

TEST(Request, HeaderListKeepsOrderAndFindsFirstInAnyCase) {
  THttpRequestInfo info;
  info.raw_headers = {"Host: localhost:8080", "X-Token-Emissor: 0001",
                      "X-Vazio:", "x-token-emissor: 0002", "X-Espacos:   a b  "};
  TRequest request(info);
  const auto& headers = request.GetHeaders();
  ASSERT_EQ(headers.size(), 5u);
  EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Host", "localhost:8080"}));
  EXPECT_EQ(request.GetHeader("x-token-EMISSOR"), "0001");
  EXPECT_EQ(request.GetHeader("X-Vazio"), "");
  EXPECT_EQ(request.GetHeader("X-Espacos"), "a b");
  EXPECT_EQ(request.GetHeader("Ausente"), "");
  EXPECT_EQ(request.GetPathParam("arquivo"), "");
}

TEST(Response, BodyTextLinesEndWithCrLf) {
  const struct {
    const char* why;
    const char* text;
    const char* body;
  } k_cases[] = {
      {"one line", "stopping", "stopping\r\n"},
      {"LF, CR LF and CR all split lines", "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
      {"a final break adds no empty line", "a\n", "a\r\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    THttpResponseInfo out;
    TResponse response(out);
    response.SetText(c.text);
    response.Flush();
    EXPECT_EQ(out.content_text, c.body);
  }
}

TEST(Response, DefaultsAndStreamOverText) {
  THttpResponseInfo out;
  TResponse response(out);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.content_type, "text/plain; charset=utf-8");
  EXPECT_TRUE(out.custom_headers.empty()) << "the server alone decides the CORS header";

  response.Flush();
  EXPECT_FALSE(out.content_text) << "neither text nor stream: headers alone";
  EXPECT_FALSE(out.content_stream);

  response.SetText("texto");
  response.SetBodyStream(std::make_unique<std::istringstream>("primeiro"));
  response.SetBodyStream(std::make_unique<std::istringstream>("segundo"));
  response.Flush();
  ASSERT_TRUE(out.content_stream);
  EXPECT_FALSE(out.content_text);
  std::string sent;
  std::getline(*out.content_stream, sent);
  EXPECT_EQ(sent, "segundo");
}

} // namespace
} // namespace http
