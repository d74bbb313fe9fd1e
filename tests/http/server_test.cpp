/*
 * Drives a THTTPApplication end to end over real loopback sockets. Tests add routes to the
 * fixture's router and then call start(), which listens on an ephemeral port. They talk raw HTTP
 * through the test client helpers and check status, headers, body and the captured log. ServerTest
 * adds /echo, which reflects what the server parsed (method, decoded path, body and query
 * parameters), and /falha, which sets a status and then throws. The last test uses THTTPServer
 * directly to check that a failed bind makes Activate throw.
 */
#include "server_fixture.hpp"

#include <condition_variable>
#include <filesystem>
#include <stdexcept>

namespace http {
namespace {

using test::HalfClose;
using test::request_text;
using test::roundtrip;

// Every ServerTest case gets /echo and /falha, on top of whatever routes the test body adds before
// calling start().
class ServerTest : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // The echo text is "METHOD path [body]" followed by " name=value" for each query parameter, in
    // order. The answers the tests read end in CRLF, so a plain GET gives "GET /echo []\r\n".
    router.AddRoute("/echo", [](TRequest& req, TResponse& res) {
      std::string text = req.GetMethod() + " " + req.GetPath() + " [" + req.GetBody() + "]";
      for (const auto& [n, v] : req.GetQueryParams())
        text += " " + n + "=" + v;
      res.SetText(text);
    });
    // Sets 201 before throwing, so the 500 the tests expect shows that a throw overrides a status
    // already set. The exception message becomes the body.
    router.AddRoute("/falha", [](TRequest&, TResponse& res) {
      res.SetStatus(201);
      throw std::runtime_error("falhou aqui");
    });
  }
};

// Each request half-closes after sending. Methods other than GET, POST, PUT, DELETE and HEAD get
// the connection dropped without a status line. The method name is matched without regard to case,
// since "get" echoes back as "GET".
TEST_F(ServerTest, FiveMethodsReachTheRouterOthersGetNoResponse) {
  start();
  const struct {
    const char* method;
    bool answered;
    const char* body;
  } k_cases[] = {
      {"GET", true, "GET /echo []\r\n"},
      {"POST", true, "POST /echo []\r\n"},
      {"PUT", true, "PUT /echo []\r\n"},
      {"DELETE", true, "DELETE /echo []\r\n"},
      {"HEAD", true, ""},
      {"get", true, "GET /echo []\r\n"},
      {"OPTIONS", false, ""},
      {"PATCH", false, ""},
      {"TRACE", false, ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.method);
    const auto answer = roundtrip(port, request_text(c.method, "/echo"), HalfClose::yes);
    EXPECT_EQ(answer.answered, c.answered);
    EXPECT_EQ(answer.body, c.body);
  }
  // "HEAD /echo []" plus CRLF is 13 + 2 = 15 bytes. Content-Length counts that text even though
  // the body arrives empty.
  const auto head = roundtrip(port, request_text("HEAD", "/echo"));
  EXPECT_EQ(head.header("Content-Length"), "15") << "HEAD announces the body it does not send";
}

// Basic credentials pass in any letter case. Bearer and Digest credentials make the server drop
// the connection with no answer.
TEST_F(ServerTest, AuthorizationOnlyWithBasicScheme) {
  start();
  const struct {
    const char* header;
    bool answered;
  } k_cases[] = {
      {"Authorization: Basic dXNlcjpzZW5oYQ==", true},
      {"Authorization: basic xyz", true},
      {"Authorization: Bearer abc.def", false},
      {"Authorization: Digest username=\"a\"", false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(test::get(port, "/echo", {c.header}).answered, c.answered);
  }
}

TEST_F(ServerTest, EveryAnswerCarriesServerAndConnectionAndNoWildcardOrigin) {
  // A max_body_bytes of 16 makes the 17-byte body in the last case one byte too many, giving 413.
  // The allowed origin only matters for the Origin request after the loop.
  start({.max_header_bytes = 64 * 1024, .max_body_bytes = 16}, {.allowed_origins = {"https://erp.example"}});
  const struct {
    const char* why;
    std::string request;
    int status;
    const char* connection;
  } k_cases[] = {
      {"handled", request_text("GET", "/echo"), 200, "keep-alive"},
      {"no route and no catch-all", request_text("GET", "/nada"), 404, "keep-alive"},
      {"handler threw", request_text("GET", "/falha"), 500, "keep-alive"},
      {"the client closes", request_text("GET", "/echo", {"Connection: close"}), 200, "close"},
      {"HTTP/1.0", "GET /echo HTTP/1.0\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n", 200, "close"},
      {"body too large, left unread", request_text("POST", "/echo", {}, std::string(17, 'x')), 413, "close"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer = roundtrip(port, c.request);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Server"), "Varnel Web Server/1.0");
    EXPECT_EQ(answer.header_count("Access-Control-Allow-Origin"), 0u)
        << "a request without Origin needs no CORS header";
    // Keep-alive holds unless the client asks to close or speaks HTTP/1.0, even when it sent
    // keep-alive. It also ends when the body is rejected unread, because those bytes are still on
    // the wire.
    EXPECT_EQ(answer.header("Connection"), c.connection);
  }
  // With an allowed Origin, the header repeats that exact origin exactly once. Vary: Origin marks
  // the answer as depending on the request's Origin.
  const auto allowed = test::get(port, "/echo", {"Origin: https://erp.example"});
  EXPECT_EQ(allowed.status, 200);
  EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "https://erp.example");
  EXPECT_EQ(allowed.header_count("Access-Control-Allow-Origin"), 1u);
  EXPECT_EQ(allowed.header("Vary"), "Origin");
}

// A kept-alive connection carries request after request, each answered
// whole, until the client says "close" or the per-connection bound is met;
// then the server closes it.
TEST_F(ServerTest, KeptAliveConnectionServesRequestsUntilCloseOrTheBound) {
  start();
  {
    test::Connection connection(port);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(connection.send(request_text("GET", "/echo?n=" + std::to_string(i))));
      const auto answer = connection.answer();
      EXPECT_EQ(answer.body, "GET /echo [] n=" + std::to_string(i) + "\r\n");
      EXPECT_EQ(answer.header("Connection"), "keep-alive");
    }
    // Two requests in one write: both answered, in order.
    ASSERT_TRUE(connection.send(request_text("POST", "/echo", {}, "um") + request_text("POST", "/echo", {}, "dois")));
    EXPECT_EQ(connection.answer().body, "POST /echo [um]\r\n");
    EXPECT_EQ(connection.answer().body, "POST /echo [dois]\r\n");
    ASSERT_TRUE(connection.send(request_text("GET", "/echo", {"Connection: close"})));
    EXPECT_EQ(connection.answer().header("Connection"), "close");
    // After answering a Connection: close request, the server must close the socket within 5
    // seconds.
    EXPECT_TRUE(connection.closed_within(5000));
  }
  test::Connection connection(port);
  std::string last_connection;
  int answered = 0;
  // Up to 150 requests are sent, stopping at the first Connection: close. The expected count of
  // 100 means the per-connection bound marks exactly the 100th answer.
  for (int i = 0; i < 150 && last_connection != "close"; ++i) {
    if (!connection.send(request_text("GET", "/echo")))
      break;
    const auto answer = connection.answer();
    if (!answer.answered)
      break;
    ++answered;
    last_connection = answer.header("Connection");
  }
  EXPECT_EQ(answered, 100);
  EXPECT_EQ(last_connection, "close");
  EXPECT_TRUE(connection.closed_within(5000));
}

TEST_F(ServerTest, ThrowingHandlerGives500WithMessageAndNoAccessLine) {
  start();
  const auto failed = test::get(port, "/falha");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "falhou aqui");
  EXPECT_EQ(failed.header("Content-Type"), "text/plain; charset=utf-8");
  // %0D%0A decodes to CR LF in the path. The access line shows each of them as a blank, giving
  // "/echo  falso" with two blanks, and the query is left out.
  EXPECT_EQ(test::get(port, "/echo%0D%0Afalso?x=1").status, 200);
  const std::string lines = log();
  // A request whose handler threw writes no access line, so "/falha" never appears in the log.
  EXPECT_EQ(lines.find("/falha"), std::string::npos);
  EXPECT_NE(lines.find("127.0.0.1 GET /echo  falso 200\n"), std::string::npos)
      << "line breaks of the decoded path never split the access line: " << lines;
}

TEST_F(ServerTest, BodyByContentLengthOrUntilCloseNeverAsParameters) {
  start();
  const auto sized = roundtrip(port, request_text("PUT", "/echo?a=1", {}, "corpo"));
  EXPECT_EQ(sized.body, "PUT /echo [corpo] a=1\r\n");

  const auto form =
      roundtrip(port, request_text("POST", "/echo",
                                   {"Content-Type: application/x-www-form-urlencoded"}, "b=2&c=3"));
  // The form body reaches the handler as raw text, and its pairs are not merged into the query
  // parameters.
  EXPECT_EQ(form.body, "POST /echo [b=2&c=3]\r\n") << "a form body adds no query parameters";

  // With no Content-Length, a POST body is read until the client's half-close.
  const auto until_close =
      roundtrip(port, "POST /echo HTTP/1.1\r\nHost: localhost\r\n\r\nate o fim", HalfClose::yes);
  EXPECT_EQ(until_close.body, "POST /echo [ate o fim]\r\n");

  // Expect: 100-continue yields exactly one interim 100 before the final answer.
  const auto expecting =
      roundtrip(port, request_text("POST", "/echo", {"Expect: 100-continue"}, "grande"));
  EXPECT_EQ(expecting.interim_statuses, std::vector<int>{100});
  EXPECT_EQ(expecting.body, "POST /echo [grande]\r\n");

  // A GET without Content-Length gets an empty body, even though the client keeps sending until
  // half-close.
  const auto get_without_length =
      roundtrip(port, "GET /echo HTTP/1.1\r\nHost: localhost\r\n\r\n", HalfClose::yes);
  EXPECT_EQ(get_without_length.body, "GET /echo []\r\n")
      << "only POST reads until the client closes";
}

// Both %20 and '+' become blanks in the path and in values. "sem" without '=' gets an empty value,
// and the empty piece between "&&" is skipped. In "z=%00%zz", both the byte-0 escape and the
// invalid escape are dropped, leaving z empty.
TEST_F(ServerTest, PathAndQueryAreDecoded) {
  start();
  const auto answer = test::get(port, "/echo/a%20b+c?b=2&a=%41+x&sem&&z=%00%zz");
  EXPECT_EQ(answer.body, "GET /echo/a b c [] b=2 a=A x sem= z=\r\n");
}

// With a 1000-byte body bound, 1000 bytes pass and 1001 give 413. A body read until close hits the
// same bound at 5000 bytes. A 2000-byte header line exceeds the 1024-byte header bound, giving
// 431. The 300 ms header timeout is what ends the two clients that never finish their headers.
TEST_F(ServerTest, SizeBoundsAndSilentClients) {
  start({.max_header_bytes = 1024,
         .max_body_bytes = 1000,
         .header_timeout = std::chrono::milliseconds(300)});
  EXPECT_EQ(roundtrip(port, request_text("POST", "/echo", {}, std::string(1001, 'x'))).status, 413);
  EXPECT_EQ(roundtrip(port, request_text("POST", "/echo", {}, std::string(1000, 'x'))).status, 200);
  EXPECT_EQ(roundtrip(port, "POST /echo HTTP/1.1\r\n\r\n" + std::string(5000, 'x'), HalfClose::yes)
                .status,
            413)
      << "the bound holds for a body read until the client closes";
  EXPECT_EQ(test::get(port, "/echo", {"X-Grande: " + std::string(2000, 'h')}).status, 431);
  EXPECT_FALSE(roundtrip(port, "").answered) << "a client that sends nothing is dropped";
  EXPECT_FALSE(roundtrip(port, "GET /echo HTTP/1.1\r\nHost: localhost\r\n").answered)
      << "nor one that stops halfway";
  EXPECT_FALSE(roundtrip(port, "lixo\r\n\r\n").answered) << "a request line that does not parse";
}

TEST_F(ServerTest, SlowRequestsAreServedAtTheSameTime) {
  std::mutex mutex;
  std::condition_variable arrived;
  int count = 0;
  // Each request waits for the other one: served one after the other, both
  // would answer "sozinho" after the wait.
  router.AddRoute("/lento", [&](TRequest&, TResponse& res) {
    std::unique_lock lock(mutex);
    ++count;
    arrived.notify_all();
    // wait_for with a predicate returns false only when 20 seconds pass with count still below 2.
    const bool together =
        arrived.wait_for(lock, std::chrono::seconds(20), [&] { return count >= 2; });
    res.SetText(together ? "juntos" : "sozinho");
  });
  start();
  test::HttpAnswer first;
  // first is written on the other thread and read only after join, which orders the two accesses.
  std::thread other([&] { first = test::get(port, "/lento"); });
  const auto second = test::get(port, "/lento");
  other.join();
  EXPECT_EQ(first.body, "juntos\r\n");
  EXPECT_EQ(second.body, "juntos\r\n");
}

TEST_F(ServerTest, RunLogsStartAndStopsOnTerminate) {
  router.AddRoute("/parar", [this](TRequest&, TResponse& res) {
    res.SetText("stopping");
    // Terminate is called from inside a handler, yet the answer still reaches the client before
    // Run returns.
    m_app->Terminate();
  });
  start();
  EXPECT_EQ(test::get(port, "/parar").body, "stopping\r\n");
  // After this join the runner is no longer joinable, so TearDown skips its own Terminate and
  // join.
  wait_stopped();
  EXPECT_NE(log().find("Servidor HTTP iniciado na porta " + std::to_string(port)),
            std::string::npos);
  // Once Run has returned, connecting to the port fails and the helper throws.
  EXPECT_THROW(test::get(port, "/echo"), std::exception) << "no longer listening";
}

TEST_F(ServerTest, HeaderDeadlineCutsATricklingClientButASlowBodyIsServed) {
  constexpr std::chrono::milliseconds k_header_deadline{300};
  start({.header_timeout = k_header_deadline,
         .idle_timeout = std::chrono::seconds(20)});
  test::Connection trickling(port);
  trickling.send("GET /echo HTTP/1.1\r\nHost: localhost\r\n");
  bool closed = false;
  // One header line at a time, far quicker than the idle time: only a
  // deadline for the headers as a whole ends this.
  for (int line = 0; line < 400 && !closed; ++line)
    closed = !trickling.send("X-Linha: " + std::to_string(line) + "\r\n") ||
             trickling.closed_within(50);
  EXPECT_TRUE(closed) << "a client trickling its headers keeps its connection forever";
  // The connection was cut with no response written.
  EXPECT_FALSE(trickling.answer().answered);

  // The interim answer to "Expect: 100-continue" shows the headers were read;
  // from then on only the idle time bounds the wait for the body, and a
  // wait longer than the header deadline must not end the connection.
  test::Connection slow_body(port);
  slow_body.send(request_text("POST", "/echo", {"Content-Length: 10", "Expect: 100-continue"}));
  ASSERT_TRUE(slow_body.received("HTTP/1.1 100 Continue\r\n"));
  slow_body.send("01234");
  // Half the body waits 900 ms, three times the header deadline. The connection must survive this,
  // because only the idle time applies after the headers.
  EXPECT_FALSE(slow_body.closed_within(static_cast<int>(3 * k_header_deadline.count())))
      << "the body was cut by the header deadline";
  slow_body.send("56789");
  const auto answer = slow_body.answer();
  EXPECT_EQ(answer.interim_statuses, std::vector<int>{100});
  EXPECT_EQ(answer.body, "POST /echo [0123456789]\r\n");
}

TEST_F(ServerTest, AtTheConnectionBoundTheLongestReadingConnectionsMakeRoom) {
  // With at most 4 connections and a 30-second header timeout, the timeout alone would keep the
  // newcomer waiting 30 seconds. The request can only be answered at once if older readers are
  // evicted.
  start({.header_timeout = std::chrono::seconds(30), .max_connections = 4});
  std::vector<std::unique_ptr<test::Connection>> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(std::make_unique<test::Connection>(port));
    silent.back()->send("GET /echo HTTP/1.1\r\n");
  }
  EXPECT_EQ(test::get(port, "/echo").body, "GET /echo []\r\n")
      << "ten silent clients locked a new one out";
  // Each newcomer closed the oldest one still reading; the last four admitted
  // before the answered request may still be open.
  for (std::size_t i = 0; i + 3 < silent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(silent[i]->closed_within(20'000));
  }
}

TEST_F(ServerTest, FullWorkersAndQueueAnswer503WhileInlinePathsStillAnswer) {
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool release = false;
  router.AddRoute("/espera", [&](TRequest&, TResponse& res) {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    res.SetText("feito");
  });
  router.AddRoute("/ping", [](TRequest&, TResponse& res) { res.SetText("pong"); });
  // One worker and a queue of one. /ping is listed as an inline path, so it is handled without
  // taking a worker.
  start({.workers = 1, .queue = 1}, {}, {"/ping"});

  std::vector<test::HttpAnswer> answers(3);
  std::vector<std::thread> clients;
  int answered = 0;
  const auto client = [&](std::size_t i) {
    answers[i] = test::get(port, "/espera");
    std::lock_guard lock(mutex);
    ++answered;
    changed.notify_all();
  };
  clients.emplace_back(client, 0);
  {
    std::unique_lock lock(mutex);
    // Waits until the first request holds the only worker before sending the other two. One of
    // them then fills the queue and the other finds it full.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered == 1; });
  }
  clients.emplace_back(client, 1);
  clients.emplace_back(client, 2);
  {
    // The worker is busy and the queue holds one: one of the two is refused at once.
    std::unique_lock lock(mutex);
    // answered reaches 1 only through the refused client, since the other two are held in the
    // handler until release is set.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return answered == 1; });
  }
  // /ping is answered while the worker is still blocked.
  EXPECT_EQ(test::get(port, "/ping").body, "pong\r\n") << "an inline path waited for a worker";
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  for (auto& t : clients)
    t.join();
  EXPECT_EQ(answers[0].status, 200);
  // Which of clients 1 and 2 got the queue slot depends on arrival order, so the refused one is
  // picked by its status.
  const auto& busy = answers[1].status == 503 ? answers[1] : answers[2];
  const auto& served = answers[1].status == 503 ? answers[2] : answers[1];
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.header("Retry-After"), "5");
  EXPECT_EQ(busy.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(busy.body, "Servidor ocupado; tente novamente em instantes");
  EXPECT_EQ(served.body, "feito\r\n");
  // The 503 refusal still writes an access line.
  EXPECT_NE(log().find("127.0.0.1 GET /espera 503"), std::string::npos) << log();
}

// The current folder and the slash after it are removed from the exception text.
// "<folder>/xml/0001/a.xml: sem espaço" becomes "xml/0001/a.xml: sem espaço".
TEST_F(ServerTest, FailureTextsShowNoServerPath) {
  const std::string folder = std::filesystem::current_path().string();
  router.AddRoute("/caminho", [folder](TRequest&, TResponse&) {
    throw std::runtime_error("Falha ao gravar " + folder + "/xml/0001/a.xml: sem espaço");
  });
  start();
  const auto answer = test::get(port, "/caminho");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "Falha ao gravar xml/0001/a.xml: sem espaço");
}

// Port 0 gives an ephemeral port, read back with GetDefaultPort. The second server asks for that
// same port while the first holds it, so Activate throws. A second Activate on the same object,
// with an unparseable bind address, throws as well.
TEST(Server, BindFailureLeavesActivate) {
  THTTPServer first([](const THttpRequestInfo&, THttpResponseInfo&) {});
  first.SetDefaultPort(0);
  first.Activate();
  THTTPServer second([](const THttpRequestInfo&, THttpResponseInfo&) {});
  second.SetDefaultPort(first.GetDefaultPort());
  EXPECT_THROW(second.Activate(), std::runtime_error);
  second.SetBindAddress("nao-e-endereco");
  EXPECT_THROW(second.Activate(), std::runtime_error);
}

} // namespace
} // namespace http
