// Bounded fuzz run of the request path: raw requests, mutated from a few
// seeds, sent to the real server over loopback; the handlers decode what a
// route handler reads (path, query, headers, settings headers, Basic
// credentials, path parameters, body). No case may crash or hang the server,
// and it keeps answering afterwards.
#include "http/api.hpp"
#include "http/header_config.hpp"
#include "http/server_fixture.hpp"
#include "http/url.hpp"
#include "mutador.hpp"

#include <gtest/gtest.h>

#include <map>

namespace http {
namespace {

// clang-format off
const std::vector<std::string> k_sementes = {
  "GET /test HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token-Emissor: 0001\r\n\r\n",
  "GET /eco/a.b-c_d.xml?f=%2Fetc%2Fpasswd&x=1+2&vazio=&%C3%A9=%E9 HTTP/1.1\r\nHost: localhost\r\n\r\n",
  "POST /eco/x?chave=123 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 11\r\nX-UF-Emissor: SP\r\n"
  "X-Tipo-Ambiente: 2\r\nX-Versao-Protocolo: 2\r\n\r\n<CTe></CTe>",
  "POST /eco/y HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
  "PUT /eco/z HTTP/1.0\r\nAuthorization: Basic dXN1YXJpbzpzZW5oYQ==\r\nX-Serie-Certificado: AB12\r\n"
  "X-Senha-Certificado: 1234\r\nX-Tipo-Emissao: Contingência\r\n\r\n",
  "POST /eco/w HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\nabcd",
  "GET /xml/a.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token-Emissor: ..\r\n\r\n",
  "DELETE /eco/%00%zz%4 HTTP/1.1\r\nHost: [::1]:8080\r\nOrigin: http://exemplo.com\r\n\r\n",
};
const std::vector<std::string> k_tokens = {
  "\r\n", "\r\n\r\n", "\n", ":", " ", "\t", "%", "%0", "%00", "%zz", "%C3%A9", "%FF", "?", "&", "=", "+", "/", "..",
  "*", "HTTP/1.1", "HTTP/9.9", "Content-Length: 5\r\n", "Content-Length: 99999999999999999999\r\n",
  "Content-Length: -1\r\n", "Transfer-Encoding: chunked\r\n", "Authorization: Basic Zm9vOmJhcg==\r\n",
  "Authorization: Basic ====\r\n", "Authorization: Bearer x\r\n", "Expect: 100-continue\r\n",
  "X-Token-Emissor: ../..\r\n", "X-Tipo-Ambiente: 99999999999\r\n", "X-Versao-Protocolo: -7\r\n",
  "Connection: keep-alive\r\n", "Host: \r\n", "0\r\n\r\n", "ffffffffffffffff\r\n", std::string(1, '\0'), "\xff\xfe",
  "\xc3", std::string(4000, 'A'), std::string(300, '%'),
};
// clang-format on

class HttpFuzz : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    router.AddRoute("/test", HandleTest);
    router.AddRoute("/xml/:arquivo", HandleXml);
    router.AddRoute("/eco/:nome", [](TRequest& req, TResponse& res) {
      // Everything a route may read from a request, settings headers included.
      THttpHeaderConfig conf(req.GetHeaders());
      std::string text = req.GetMethod() + " " + req.GetPath() + " " + req.GetPathParam("nome") + " " +
                         conf.GetTokenEmissor() + conf.GetUF() + conf.GetSenhaCertificado() +
                         conf.GetNumeroSerieCertificado() + conf.GetTipoEmissao() + conf.GetUrlApi() +
                         std::to_string(conf.GetAmbiente()) + std::to_string(conf.GetVersaoProtocolo()) +
                         req.GetHeader("authorization");
      for (const auto& [n, v] : req.GetQueryParams()) text += " " + n + "=" + v;
      res.SetText(text + " " + std::to_string(req.GetBody().size()));
    });
  }
};

TEST_F(HttpFuzz, MutatedRequestsNeverCrashTheServer) {
  start();
  const std::size_t casos = test::casos_fuzz(3000);
  std::map<int, int> status;
  for (std::size_t caso = 0; caso < casos; ++caso) {
    test::TMutador m(static_cast<std::uint32_t>(caso), k_tokens);
    const std::string pedido = m.Mutar(k_sementes[caso % k_sementes.size()]);
    const auto resposta = test::roundtrip(port, pedido, test::HalfClose::yes);
    ++status[resposta.answered ? resposta.status : 0];
  }
  // Still serving, every way a seed is meant.
  EXPECT_EQ(test::get(port, "/test", {"X-Token-Emissor: 0001"}).body, "ok -> 0001\r\n");
  const auto eco = test::roundtrip(port, k_sementes[2], test::HalfClose::yes);
  EXPECT_EQ(eco.status, 200);
  EXPECT_GT(status[200], 0) << "some mutated requests still reach a route";
  EXPECT_GT(status[0] + status[400], 0) << "some are refused";
}

// The decoders alone, many more cases than the socket run.
TEST(HttpFuzzDecoders, UrlAndQueryDecodingTakeAnyBytes) {
  const std::size_t casos = test::casos_fuzz(3000) * 5;
  std::size_t total = 0;
  for (std::size_t caso = 0; caso < casos; ++caso) {
    test::TMutador m(static_cast<std::uint32_t>(caso), k_tokens);
    const std::string alvo = m.Mutar("/eco/a%20b?f=%2Fetc&x=1+2&%C3%A9=%E9&&=&y");
    std::string path;
    TNameValueList query;
    SplitTarget(alvo, path, query);
    total += path.size() + query.size() + DecodeUrlComponent(alvo).size() + ParseQueryString(alvo).size();
  }
  EXPECT_GT(total, 0u);
}

} // namespace
} // namespace http
