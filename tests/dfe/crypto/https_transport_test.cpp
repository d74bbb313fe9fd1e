/*
 * Exercises the libcurl-based HTTPS transport against local TLS servers built from the test PKI:
 * the POST and its SOAP headers, the client certificate presented, TLS session reuse per
 * certificate, how the Content-Type is put together, HTTP and TLS failures reported as
 * EFalhaHttps, time-outs, and trust roots read from the file DFE_CA_BUNDLE names. Each request
 * carries URL, body, media type, SOAP action, credential and time-out, and Enviar returns the body
 * of a 200 answer or throws. A last test runs openssl s_server in a child process as a server
 * independent of the test's own.
 */
#include "dfe/ws/https_transport.hpp"

#include "dfe/crypto/credencial.hpp"
#include "servidor_tls.hpp"
#include "support/test_support.hpp"
#include "test_pki.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dfe::ws;
using dfe::crypto::share;
using dfe::crypto::TCredencialCliente;
namespace pki = test::pki;

namespace {

// Wraps the pair's certificate and key, through share, in a client credential the request holds by
// shared pointer.
std::shared_ptr<const TCredencialCliente> credencial(const pki::Par& par) {
  return std::make_shared<TCredencialCliente>(share(par.cert.get()), share(par.key.get()), false);
}

// A complete HTTP/1.1 response with an exact Content-Length and Connection: close, so the client
// knows where the body ends.
std::string http(int status, const std::string& reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/soap+xml\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Trust for the servers of these tests comes from DFE_CA_BUNDLE.
class Https : public ::testing::Test {
protected:
  void SetUp() override { confiar(pki::conjunto().ca); }
  // Unset after each test so a bundle in this fixture's temporary directory does not reach other
  // tests.
  void TearDown() override { unsetenv("DFE_CA_BUNDLE"); }
  // Each call writes the CA under a new numbered name and points DFE_CA_BUNDLE at it, replacing
  // the trust set in SetUp.
  void confiar(const pki::Par& ca) {
    auto file = m_dir.write("ca-" + std::to_string(++m_n) + ".pem", pki::pem(ca.cert.get()));
    setenv("DFE_CA_BUNDLE", file.c_str(), 1);
  }
  TRequisicaoHttps requisicao(int porta, const std::string& path = "/ws") {
    TRequisicaoHttps req;
    req.url = "https://127.0.0.1:" + std::to_string(porta) + path;
    req.body = "<soap:Envelope>corpo</soap:Envelope>";
    req.content_type = "application/soap+xml; charset=utf-8";
    req.soap_action = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF";
    req.credencial = credencial(pki::conjunto().empresa);
    req.timeout_ms = 5000;
    return req;
  }
  // Returns the message of the EFalhaHttps thrown and, when asked, its libcurl code and HTTP
  // status; other exception types propagate.
  static std::string mensagem(ITransport& t, const TRequisicaoHttps& req, int* interno = nullptr,
                              long* status = nullptr) {
    try {
      t.Enviar(req);
    } catch (const EFalhaHttps& e) {
      if (interno) *interno = e.CodigoInterno;
      if (status) *status = e.StatusHttp;
      return e.what();
    }
    return "(no exception)";
  }
  test::TempDir m_dir;
  int m_n = 0;
};

} // namespace

TEST_F(Https, PostComCertificadoDoClienteECabecalhos) {
  const auto& c = pki::conjunto();
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return http(200, "OK", "<retorno/>"); });
  THttpsTransport t;
  auto req = requisicao(servidor.porta());
  // The request line is a POST to the URL's path; the action appears both inside Content-Type and
  // as SOAPAction, Authorization is absent while none is set, and the body ends the request
  // unchanged.
  EXPECT_EQ(t.Enviar(req), "<retorno/>");
  std::string r = servidor.ultima_requisicao();
  EXPECT_EQ(r.rfind("POST /ws HTTP/1.1\r\n", 0), 0u) << r;
  for (const char* header :
       {"\r\nHost: 127.0.0.1:",
        "\r\nContent-Type: application/soap+xml; charset=utf-8; "
        "action=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF\"\r\n",
        "\r\nAccept-Charset: utf-8\r\n", "\r\nUser-Agent: Varnel DFe/1.0\r\n",
        "\r\nSOAPAction: \"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF\"\r\n"})
    EXPECT_NE(r.find(header), std::string::npos) << header;
  EXPECT_EQ(r.find("Authorization:"), std::string::npos);
  EXPECT_EQ(r.substr(r.size() - req.body.size()), req.body);
  // ultimo_cliente gives the thumbprint of the certificate the server received, which must match
  // the credential's.
  EXPECT_EQ(servidor.ultimo_cliente(), req.credencial->impressao_digital());

  // Another client certificate on the same transport is presented as such.
  req.credencial = credencial(c.sem_dois_pontos);
  // A new credential on the same transport must be presented as such, and an authorization value
  // becomes the header as given.
  req.authorization = "Bearer x";
  EXPECT_EQ(t.Enviar(req), "<retorno/>");
  EXPECT_EQ(servidor.ultimo_cliente(), req.credencial->impressao_digital());
  EXPECT_NE(servidor.ultima_requisicao().find("\r\nAuthorization: Bearer x\r\n"), std::string::npos);
}

// Each request has transports of its own: the next one of the same emitter
// resumes the TLS session, but a session is never resumed with another
// client certificate (it would authenticate as the first one).
TEST_F(Https, SessaoTlsRetomadaSoComOMesmoCertificado) {
  const auto& c = pki::conjunto();
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return http(200, "OK", "<retorno/>"); });
  const auto empresa = credencial(c.empresa);
  const auto outra = credencial(c.sem_dois_pontos);
  const struct {
    std::shared_ptr<const TCredencialCliente> credencial;
    bool retomada;
  } casos[] = {
      {empresa, false}, {empresa, true}, {outra, false}, {outra, true}, {empresa, true},
  };
  // The table reads: each certificate's first use is a full handshake and later ones resume, even
  // after another certificate was used in between, so sessions are kept per certificate, not only
  // the last.
  for (const auto& caso : casos) {
    THttpsTransport t; // a new request
    auto req = requisicao(servidor.porta());
    req.versao_tls = TVersaoTls::tls1_2;
    req.credencial = caso.credencial;
    ASSERT_EQ(t.Enviar(req), "<retorno/>");
    EXPECT_EQ(servidor.ultimo_cliente(), caso.credencial->impressao_digital());
    EXPECT_EQ(servidor.ultima_retomada(), caso.retomada) << servidor.ultimo_cliente();
  }
}

// The charset is said once, whatever the caller's content type already holds;
// SOAP 1.2 carries the action as a parameter of the media type.
TEST(ContentTypeSoap, CharsetOnceAndTheAction) {
  // A charset in any letter case stops another from being added; the action goes in quotes after
  // the media type unless already there, and a missing charset is appended last.
  const struct { const char* why; const char* tipo; const char* acao; const char* header; } k_cases[] = {
      {"the default already names the charset", "application/soap+xml; charset=utf-8", "",
       "application/soap+xml; charset=utf-8"},
      {"a bare media type gets it", "application/soap+xml", "", "application/soap+xml; charset=utf-8"},
      {"any spelling of it counts", "application/soap+xml;Charset=UTF-8", "", "application/soap+xml;Charset=UTF-8"},
      {"the action follows", "application/soap+xml; charset=utf-8", "http://x/a",
       "application/soap+xml; charset=utf-8; action=\"http://x/a\""},
      {"an action given is kept once", "application/soap+xml; action=\"http://x/a\"", "http://x/a",
       "application/soap+xml; action=\"http://x/a\"; charset=utf-8"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ContentTypeSoap(c.tipo, c.acao), c.header);
  }
}

TEST_F(Https, Status500ComCorpo) {
  const auto& c = pki::conjunto();
  const std::string fault = "<soap:Fault><soap:Reason>falhou</soap:Reason></soap:Fault>";
  test::ServidorTls servidor(c.servidor, c.ca, [&](const std::string&) { return http(500, "Erro", fault); });
  THttpsTransport t;
  auto req = requisicao(servidor.porta());
  int interno = -1;
  long status = -1;
  // A 500 with a body is a failure: internal code 0 since the transfer worked, status 500, and a
  // message of internal code, HTTP status and URL, a blank line, then the server's body.
  std::string text = mensagem(t, req, &interno, &status);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(interno, 0);
  EXPECT_EQ(text, "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + req.url + "\r\n\r\n" + fault);
}

TEST_F(Https, ServidorDeOutraAutoridadeERecusado) {
  const auto& c = pki::conjunto();
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return http(200, "OK", "x"); });
  // Trust switches to another authority after the server started, so its chain no longer verifies.
  confiar(c.outra_ca);
  THttpsTransport t;
  auto req = requisicao(servidor.porta());
  int interno = -1;
  std::string text = mensagem(t, req, &interno);
  EXPECT_EQ(interno, 60) << text; // CURLE_PEER_FAILED_VERIFICATION
  // With no HTTP answer the status is 0 and the libcurl code and text follow the URL.
  EXPECT_EQ(text.rfind("Erro Interno: 60\r\nErro HTTP: 0\r\nURL: " + req.url + "\r\nErro: 60 - ", 0), 0u) << text;
}

// The trusted roots are kept between connections; a rewritten DFE_CA_BUNDLE
// still counts from the next connection on, and an unreadable one fails it.
TEST_F(Https, ConfiancaAcompanhaOArquivo) {
  const auto& c = pki::conjunto();
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return http(200, "OK", "x"); });
  auto req = requisicao(servidor.porta());
  // The bundle keeps one path throughout; only its content changes between requests, each sent on
  // a new transport.
  const std::string file = m_dir.write("confianca.pem", pki::pem(c.ca.cert.get()));
  setenv("DFE_CA_BUNDLE", file.c_str(), 1);
  EXPECT_EQ(THttpsTransport().Enviar(req), "x");

  m_dir.write("confianca.pem", pki::pem(c.outra_ca.cert.get()) + "\n");
  int interno = -1;
  std::string text = mensagem(*std::make_unique<THttpsTransport>(), req, &interno);
  EXPECT_EQ(interno, 60) << text;
  EXPECT_NE(text.find("SSL certificate problem: self-signed certificate in certificate chain"), std::string::npos) << text;

  // Text holding no certificate fails as a bad CA file, code 77.
  m_dir.write("confianca.pem", "nada");
  text = mensagem(*std::make_unique<THttpsTransport>(), req, &interno);
  EXPECT_EQ(interno, 77) << text; // CURLE_SSL_CACERT_BADFILE

  // The right authority written back to the same path makes requests work again, so nothing of the
  // bad contents is kept.
  m_dir.write("confianca.pem", pki::pem(c.ca.cert.get()));
  EXPECT_EQ(THttpsTransport().Enviar(req), "x");
}

TEST_F(Https, SemCertificadoDoClienteOServidorRecusa) {
  const auto& c = pki::conjunto();
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return http(200, "OK", "x"); });
  THttpsTransport t;
  auto req = requisicao(servidor.porta());
  // With no credential the server refuses the handshake; only some internal error is required, its
  // code not fixed.
  req.credencial.reset();
  EXPECT_NE(mensagem(t, req).find("Erro Interno: "), std::string::npos);
}

TEST_F(Https, TempoEsgotado) {
  const auto& c = pki::conjunto();
  // The handler's empty answer leaves the client waiting until its 1000 ms time-out.
  test::ServidorTls servidor(c.servidor, c.ca, [](const std::string&) { return std::string{}; });
  THttpsTransport t;
  auto req = requisicao(servidor.porta());
  req.timeout_ms = 1000;
  int interno = -1;
  std::string text = mensagem(t, req, &interno);
  EXPECT_EQ(interno, 28) << text; // CURLE_OPERATION_TIMEDOUT
}

// An independent server: openssl s_server demanding a client certificate.
TEST_F(Https, OpensslSServerComVerify) {
  const auto& c = pki::conjunto();
  test::TempDir dir;
  auto cert = dir.write("server.pem", pki::pem(c.servidor.cert.get()));
  auto key = dir.write("server.key", pki::pem(c.servidor.key.get()));
  auto ca = dir.write("ca.pem", pki::pem(c.ca.cert.get()));
  // These files hold complete HTTP responses, status line and headers included, because s_server
  // -HTTP sends a requested file as it is.
  dir.write("status.txt", http(200, "OK", "<retConsStatServ/>"));
  dir.write("fault.txt", http(500, "Internal Server Error", "<Fault/>"));
  // s_server listens on a port the system picks and prints
  // "ACCEPT 127.0.0.1:<port>" once it listens; its output stays open to the
  // end, so it never writes into a closed pipe.
  int saida[2];
  ASSERT_EQ(pipe(saida), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // In the child: serve from the temporary directory so GET paths name these files, send stdout to
  // the pipe, silence stderr and replace the process with s_server, whose -Verify 1 demands a
  // client certificate. _exit skips the parent's destructors and atexit handlers if chdir or exec
  // fails.
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(saida[1], STDOUT_FILENO);
    close(saida[0]);
    close(saida[1]);
    freopen("/dev/null", "w", stderr);
    execl("/usr/bin/openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert.c_str(), "-key",
          key.c_str(), "-CAfile", ca.c_str(), "-Verify", "1", "-HTTP", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its copy of the write end, so reading sees end of file if the child exits.
  close(saida[1]);
  // Stopped and its output closed however the test ends.
  struct Servidor {
    pid_t pid;
    int saida;
    ~Servidor() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      close(saida);
    }
  } servidor{pid, saida[0]};
  std::string lido;
  int porta = 0;
  for (char ch; porta == 0 && read(saida[0], &ch, 1) == 1;) {
    lido += ch;
    const auto aceita = lido.find("ACCEPT 127.0.0.1:");
    if (ch == '\n' && aceita != std::string::npos)
      porta = std::stoi(lido.substr(aceita + 17));
  }
  ASSERT_NE(porta, 0) << "s_server did not start: " << lido;
  THttpsTransport t;
  auto req = requisicao(porta, "/status.txt");
  req.body.clear(); // GET: s_server -HTTP answers GET only
  const std::string answer = t.Enviar(req);
  EXPECT_EQ(answer, "<retConsStatServ/>");
  req = requisicao(porta, "/fault.txt");
  req.body.clear();
  long status = 0;
  // A 500 from s_server fails like the one from the test server, with its body ending the message.
  std::string text = mensagem(t, req, nullptr, &status);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(text.substr(text.size() - 8), "<Fault/>");
}
