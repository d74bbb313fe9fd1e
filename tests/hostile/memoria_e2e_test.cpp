// The real server prints hostile documents under a data-size cap: an entity
// expansion bomb and huge text fields. It keeps answering, and its peak memory
// (VmHWM from /proc) grows by a small multiple of the largest body only.
#include "../http/http_client.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_sanitizer = true;  // the sanitizer's shadow memory makes caps and peaks meaningless
#else
constexpr bool k_sanitizer = false;
#endif

constexpr long long k_limite_dados = 1024ll * 1024 * 1024;  // prlimit --data: 1 GiB

struct PipeCloser {
  void operator()(FILE* f) const noexcept {
    if (f) pclose(f);
  }
};

// Peak resident memory of `pid` in KiB (VmHWM), -1 when unreadable.
long long pico_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string linha;
  while (std::getline(in, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::stoll(linha.substr(6));
  return -1;
}

std::string post(const std::string& alvo, const std::string& corpo) {
  return test::request_text("POST", alvo, {"Content-Length: " + std::to_string(corpo.size())}, corpo);
}

// The sample CT-e with `texto` in place of the emitter's name.
std::string cte_com_nome(const std::string& texto) {
  std::string xml = test::read_file(test::shared_dir() / "samples" / "cte-rodoviario-procCTe-homologacao.xml");
  const auto pos = xml.find("<xNome>") + 7;
  return xml.replace(pos, xml.find("</xNome>", pos) - pos, texto);
}

std::string bomba() {
  std::string dtd = "<!DOCTYPE cteProc [<!ENTITY a \"" + std::string(50, 'a') + "\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    dtd += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) dtd += std::string("&") + static_cast<char>(c - 1) + ";";
    dtd += "\">";
  }
  dtd += "]>";
  std::string refs;
  for (int i = 0; i < 2000; ++i) refs += "&k;";
  std::string xml = cte_com_nome(refs);
  const auto raiz = xml.find("<cteProc");
  return xml.insert(raiz, dtd);
}

TEST(MemoriaE2E, HostilePrintsStayBoundedAndTheServerKeepsAnswering) {
  test::TempDir cwd;
  const std::string limite = k_sanitizer ? "" : "prlimit --data=" + std::to_string(k_limite_dados) + " ";
  const std::string command = "cd '" + cwd.path().string() + "' && echo PID $$ && exec " + limite + "'" +
                              (test::bin_dir() / "sefaz-monitor").string() + "' --server --port 0 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::unique_ptr<FILE, PipeCloser> process(out);
  char line[512];
  int pid = 0;
  std::smatch match;
  const std::regex started("Servidor HTTP iniciado na porta ([0-9]+)");
  while (fgets(line, sizeof line, out)) {
    const std::string text = line;
    if (text.rfind("PID ", 0) == 0) pid = std::stoi(text.substr(4));
    if (std::regex_search(text, match, started)) break;
  }
  ASSERT_FALSE(match.empty());
  ASSERT_GT(pid, 0);
  const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));
  auto vivo = [&] { return test::get(port, "/test").body == "ok -> \r\n"; };

  // Warm up: one ordinary print (fonts, caches).
  const auto normal = test::roundtrip(port, post("/gera-dacte", cte_com_nome("EMPRESA")), test::HalfClose::yes);
  ASSERT_EQ(normal.status, 200);
  ASSERT_EQ(normal.body.rfind("%PDF", 0), 0u);
  const long long antes = pico_kib(pid);

  // The bomb is refused before any entity is expanded.
  const std::string b = bomba();
  ASSERT_LT(b.size(), 200u * 1024);
  EXPECT_EQ(test::roundtrip(port, post("/gera-dacte", b), test::HalfClose::yes).status, 500);
  EXPECT_TRUE(vivo());

  // A huge field prints, cut to its length (xNome: 60 characters).
  const std::string grande = cte_com_nome(std::string(9 * 1024 * 1024, 'N'));
  const auto pdf = test::roundtrip(port, post("/gera-dacte", grande), test::HalfClose::yes);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_LT(pdf.body.size(), 2u * 1024 * 1024);
  EXPECT_TRUE(vivo());

  // Past what the parser takes in one text: refused or printed, never a crash.
  const std::string enorme = cte_com_nome(std::string(30 * 1024 * 1024, 'N'));
  const int status = test::roundtrip(port, post("/gera-dacte", enorme), test::HalfClose::yes).status;
  EXPECT_TRUE(status == 200 || status == 500) << status;
  EXPECT_TRUE(vivo());

  const long long depois = pico_kib(pid);
  if (!k_sanitizer) {
    const long long corpo_kib = static_cast<long long>(enorme.size() / 1024);
    // The body, the document kept as read, its parsed tree and model: a few
    // copies, never the gigabytes of an expansion or of an unbounded layout
    // (the parser reads the text in place, the document is not copied on
    // its way in).
    EXPECT_LE(depois - antes, 4 * corpo_kib) << "peak grew " << (depois - antes) << " KiB for a body of "
                                             << corpo_kib << " KiB";
  }
  EXPECT_EQ(test::get(port, "/stop").body, "stopping\r\n");
  while (fgets(line, sizeof line, out)) {
  }
  const int fim = pclose(process.release());
  EXPECT_TRUE(WIFEXITED(fim));
  EXPECT_EQ(WEXITSTATUS(fim), 0);
}

} // namespace
