// The README's command: sefaz-monitor --server, driven over loopback.
#include "http_client.hpp"

#include "support/test_support.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace {

struct PipeCloser {
  void operator()(FILE* f) const noexcept {
    if (f)
      pclose(f);
  }
};

// sefaz-monitor --server --port 0 `args` in a fresh folder holding `config`
// as Config.ini, with at most `descriptors` open files when not 0; what it
// prints up to the start line is kept.
class ServerProcess {
public:
  explicit ServerProcess(const std::string& args = {}, const std::string& config = {},
                         int descriptors = 0) {
    if (!config.empty())
      std::ofstream(m_cwd.path() / "Config.ini") << config;
    const std::string limit =
        descriptors ? "ulimit -n " + std::to_string(descriptors) + " && " : std::string();
    // The shell's process id is the server's once it execs.
    const std::string command = "cd '" + m_cwd.path().string() + "' && " + limit +
                                "echo \"pid $$\" && exec '" +
                                (test::bin_dir() / "sefaz-monitor").string() +
                                "' --server --port 0 " + args + " 2>&1";
    m_out.reset(popen(command.c_str(), "r"));
    if (!m_out)
      throw std::runtime_error("popen failed");
    char line[1024];
    std::smatch match;
    const std::regex started("Servidor HTTP iniciado na porta ([0-9]+)");
    const std::regex pid_line("^pid ([0-9]+)");
    while (fgets(line, sizeof line, m_out.get())) {
      const std::string text = line;
      if (std::regex_search(text, match, pid_line)) {
        pid = std::stoi(match[1]);
        continue;
      }
      output += text;
      if (std::regex_search(text, match, started)) {
        port = static_cast<std::uint16_t>(std::stoi(match[1]));
        return;
      }
    }
    throw std::runtime_error("the server did not start: " + output);
  }

  ~ServerProcess() {
    if (m_out)
      stop();
  }

  // Asks /stop (with `headers`), reads the rest of the output and returns the exit status.
  int stop(const std::vector<std::string>& headers = {}) {
    try {
      test::get(port, "/stop", headers);
    } catch (const std::exception&) {
      // Already stopped.
    }
    char line[1024];
    while (fgets(line, sizeof line, m_out.get()))
      output += line;
    return pclose(m_out.release());
  }

  std::uint16_t port = 0;
  int pid = 0;
  std::string output;

private:
  test::TempDir m_cwd;
  std::unique_ptr<FILE, PipeCloser> m_out;
};

TEST(ServerE2E, ServesUntilStopFromLoopback) {
  ServerProcess server;
  const auto port = server.port;
  EXPECT_EQ(test::get(port, "/test", {"X-Token-Emissor: 0001"}).body, "ok -> 0001\r\n");
  EXPECT_EQ(test::get(port, "/versao").header("Content-Type"), "application/json");
  EXPECT_EQ(test::get(port, "/x").body, "{\"error\":\"Comando x inexistente!\"}\r\n");
  EXPECT_FALSE(test::roundtrip(port, test::request_text("OPTIONS", "/test")).answered);
  EXPECT_EQ(test::get(port, "/stop").body, "stopping\r\n");
  const int status = server.stop();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(server.output.find("Atenção"), std::string::npos) << "loopback needs no credential";
}

// What a page of another site open in a browser on this machine sends.
std::string browser_request(const std::string& target, const std::string& host,
                            const std::string& origin) {
  std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                     "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\n";
  if (!origin.empty())
    text += "Origin: " + origin + "\r\n";
  return text + "\r\n";
}

TEST(ServerE2E, PagesOfOtherSitesNeitherReadNorStop) {
  ServerProcess server;
  const std::string here = "127.0.0.1:" + std::to_string(server.port);
  const std::string rebound = "evil.example:" + std::to_string(server.port);
  const struct {
    const char* why;
    std::string target, host, origin;
    int status;
  } k_cases[] = {
      {"a foreign page reads the certificate status", "/status-certificado", here,
       "http://evil.example", 403},
      {"a foreign page renders a document", "/gera-dacte", here, "https://evil.example", 403},
      {"DNS rebinding: same origin for the browser, foreign Host", "/status-certificado", rebound,
       "", 403},
      {"DNS rebinding with its Origin", "/info", rebound, "http://" + rebound, 403},
      {"a foreign page stops the server", "/stop", here, "http://evil.example", 403},
      {"a sandboxed page", "/stop", here, "null", 403},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer =
        test::roundtrip(server.port, browser_request(c.target, c.host, c.origin));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header_count("Access-Control-Allow-Origin"), 0u);
    EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
  }
  const auto integrator = test::roundtrip(server.port, browser_request("/test", here, ""));
  EXPECT_EQ(integrator.status, 200) << "still running, and a caller without Origin sees no change";
  EXPECT_EQ(integrator.body, "ok -> \r\n");
  EXPECT_EQ(integrator.header_count("Access-Control-Allow-Origin"), 0u);
  EXPECT_EQ(WEXITSTATUS(server.stop()), 0);
}

TEST(ServerE2E, AllowedOriginAndCredentialFromTheSettingsFile) {
  ServerProcess server("--bind 0.0.0.0", "[Servidor]\n"
                                         "OrigensPermitidas = https://erp.example, http://localhost:3000\n"
                                         "HostsPermitidos = monitor.interno\n"
                                         "Usuario = erp\n"
                                         "Senha = senha-do-servidor\n");
  EXPECT_EQ(server.output.find("Atenção"), std::string::npos) << server.output;
  const std::string credential = "Authorization: Basic ZXJwOnNlbmhhLWRvLXNlcnZpZG9y"; // erp:senha-do-servidor
  const auto page = test::get(server.port, "/test", {"Origin: https://erp.example", credential});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Access-Control-Allow-Origin"), "https://erp.example");

  // The browser's preflight for a page's request with our headers: no
  // credential on it, answered for an allowed origin only.
  const auto preflight = [&](const std::string& origin, const std::string& headers) {
    return test::roundtrip(server.port, "OPTIONS /transmite-cte HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
                                            "\r\nAccess-Control-Request-Method: POST\r\n"
                                            "Access-Control-Request-Headers: " + headers + "\r\n\r\n");
  };
  const auto allowed = preflight("http://localhost:3000", "authorization, x-token, x-versao-protocolo");
  EXPECT_EQ(allowed.status, 204);
  EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://localhost:3000");
  EXPECT_EQ(allowed.header("Access-Control-Allow-Methods"), "GET, POST");
  EXPECT_EQ(allowed.header("Access-Control-Allow-Headers"), "authorization, x-token, x-versao-protocolo");
  const auto foreign = preflight("https://evil.example", "x-token");
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.header_count("Access-Control-Allow-Origin"), 0u);
  EXPECT_EQ(foreign.header_count("Access-Control-Allow-Methods"), 0u);

  const auto proxied = test::roundtrip(
      server.port, "GET /test HTTP/1.1\r\nHost: monitor.interno\r\n" + credential + "\r\n\r\n");
  EXPECT_EQ(proxied.status, 200) << "a name of HostsPermitidos";

  const auto without = test::get(server.port, "/test");
  EXPECT_EQ(without.status, 401);
  EXPECT_EQ(without.header("WWW-Authenticate"), "Basic realm=\"sefaz-monitor\", charset=\"UTF-8\"");
  const auto wrong = test::get(server.port, "/stop", {"Authorization: Basic ZXJwOmVycmFkYQ=="});
  EXPECT_EQ(wrong.status, 401) << "every route, /stop included";

  EXPECT_EQ(WEXITSTATUS(server.stop({credential})), 0);
  EXPECT_EQ(server.output.find("senha-do-servidor"), std::string::npos) << server.output;
  EXPECT_EQ(server.output.find("ZXJwOnNlbmhhLWRvLXNlcnZpZG9y"), std::string::npos);
}

TEST(ServerE2E, EveryInterfaceWithoutCredentialWarnsAtStart) {
  ServerProcess server("--bind 0.0.0.0");
  EXPECT_NE(server.output.find("Atenção: o servidor HTTP atende em 0.0.0.0 sem credencial"),
            std::string::npos)
      << server.output;
}

TEST(ServerE2E, ErrorAnswersArePlainUtf8WithoutBodyOrInternals) {
  ServerProcess server;
  const auto info = test::get(server.port, "/info");
  EXPECT_EQ(info.header("Content-Type"), "text/plain; charset=utf-8");

  const std::string body = "{\"nSeqEvento\": 1, \"cte\": \"conteudo-secreto\" ";
  const auto carta =
      test::roundtrip(server.port, test::request_text("POST", "/carta-correcao-cte", {}, body));
  EXPECT_EQ(carta.status, 500);
  EXPECT_EQ(carta.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(carta.body, "O corpo da requisição não é um JSON válido (erro no byte 45)")
      << "the byte after the 44 of the body, where more was expected";
}

std::size_t open_descriptors(int pid) {
  const auto dir = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
  std::error_code ec;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir, ec),
                                                std::filesystem::directory_iterator()));
}

TEST(ServerE2E, SlowClientsAtTheDescriptorLimitLockNobodyOut) {
  constexpr int k_limit = 256;
  constexpr int k_slow_clients = 400;
  rlimit own{};
  getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_cur < k_slow_clients + 100) {
    own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &own);
  }
  if (own.rlim_cur < k_slow_clients + 100)
    GTEST_SKIP() << "this process may not open enough connections";

  ServerProcess server({}, {}, k_limit);
  std::vector<std::unique_ptr<test::Connection>> slow;
  // Each sends its request line and one header, then nothing more for now.
  for (int i = 0; i < k_slow_clients; ++i) {
    slow.push_back(std::make_unique<test::Connection>(server.port));
    slow.back()->send("GET /test HTTP/1.1\r\nHost: localhost\r\n");
  }
  // While a new client waits for its answer, the server's descriptors are
  // watched: all taken, nobody else gets in until the slow ones time out.
  std::atomic<bool> answered{false};
  test::HttpAnswer answer;
  std::thread client([&] {
    answer = test::get(server.port, "/test", {"X-Token-Emissor: 0001"});
    answered = true;
  });
  std::size_t peak = 0;
  while (!answered) {
    peak = std::max(peak, open_descriptors(server.pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  client.join();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "ok -> 0001\r\n");
  EXPECT_LE(peak, static_cast<std::size_t>(k_limit - 64))
      << "the slow clients took every descriptor: no room for a new client nor for the "
         "files and connections of the handlers";
  slow.clear();
  EXPECT_EQ(WEXITSTATUS(server.stop()), 0);
}

TEST(ServerE2E, InvalidPortOrAddressExitsWithOne) {
  test::TempDir cwd;
  for (const auto& args :
       {std::vector<std::string>{"--server", "--port", "http"},
        std::vector<std::string>{"--server", "--port", "70000"},
        std::vector<std::string>{"--server", "--bind", "nao-e-endereco", "--port", "0"}}) {
    SCOPED_TRACE(args[2]);
    const auto r = test::run_process(test::bin_dir() / "sefaz-monitor", args, cwd.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err, "");
  }
}

// An IPv4 address of this machine other than loopback; empty when it has none.
std::string other_local_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return {};
  std::string found;
  for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
      found = text;
  }
  freeifaddrs(list);
  return found;
}

// The status of GET `path` sent to `address`:`port` (the client then
// connects from that address, not from loopback).
std::string status_from(const std::string& address, std::uint16_t port, const std::string& path) {
  return test::run_process("/usr/bin/curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "20",
                                             "http://" + address + ":" + std::to_string(port) + path})
      .out;
}

TEST(ServerE2E, HealthAndMetricsFromAnotherAddressOnlyWhenTheSettingsListIt) {
  const std::string address = other_local_address();
  if (address.empty())
    GTEST_SKIP() << "this machine has no address besides loopback";
  {
    ServerProcess server("--bind 0.0.0.0");
    EXPECT_EQ(status_from(address, server.port, "/metrics"), "403");
    EXPECT_EQ(status_from(address, server.port, "/health"), "403");
    EXPECT_EQ(status_from(address, server.port, "/test"), "200") << "other routes as before";
    EXPECT_EQ(test::get(server.port, "/metrics").status, 200) << "loopback";
  }
  ServerProcess server("--bind 0.0.0.0", "[Servidor]\nMonitoramentoPermitido = " + address + "/32\n");
  EXPECT_EQ(status_from(address, server.port, "/metrics"), "200");
  EXPECT_NE(status_from(address, server.port, "/health"), "403");
}

} // namespace
