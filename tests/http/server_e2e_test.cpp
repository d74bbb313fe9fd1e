// The README's command: sefaz-monitor --server, driven over loopback.
#include "http_client.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <regex>

namespace {

struct PipeCloser {
  void operator()(FILE* f) const noexcept {
    if (f)
      pclose(f);
  }
};

TEST(ServerE2E, ServesUntilStopFromLoopback) {
  test::TempDir cwd;
  const std::string command = "cd '" + cwd.path().string() + "' && exec '" +
                              (test::bin_dir() / "sefaz-monitor").string() +
                              "' --server --port 0 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::unique_ptr<FILE, PipeCloser> process(out);

  char line[512];
  std::smatch match;
  std::string text;
  const std::regex started("Servidor HTTP iniciado na porta ([0-9]+)");
  while (fgets(line, sizeof line, out)) {
    text = line;
    if (std::regex_search(text, match, started))
      break;
  }
  ASSERT_TRUE(!match.empty()) << "last line: " << text;
  const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));

  EXPECT_EQ(test::get(port, "/test", {"X-Token-Emissor: 0001"}).body, "ok -> 0001\r\n");
  EXPECT_EQ(test::get(port, "/versao").header("Content-Type"), "application/json");
  EXPECT_EQ(test::get(port, "/x").body, "{\"error\":\"Comando x inexistente!\"}\r\n");
  EXPECT_FALSE(test::roundtrip(port, test::request_text("OPTIONS", "/test")).answered);
  EXPECT_EQ(test::get(port, "/stop").body, "stopping\r\n");

  while (fgets(line, sizeof line, out)) {
  }
  const int status = pclose(process.release());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

} // namespace
