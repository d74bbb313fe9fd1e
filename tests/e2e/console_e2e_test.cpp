// One command through the real sefaz-monitor: settings file, dispatcher,
// time-stamped result lines.
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace {

// Runs the built sefaz-monitor from the test binary folder with `cwd` as its working directory, so
// a relative settings file resolves inside the test's temporary folder.
test::ProcessResult run_monitor(const std::vector<std::string>& args, const fs::path& cwd) {
  return test::run_process(test::bin_dir() / "sefaz-monitor", args, cwd);
}

// The output with every line's "dd/mm hh:nn:ss " time stamp checked and removed.
std::string without_time_stamps(const std::string& out) {
  // The stamp is 15 characters: "dd/mm hh:nn:ss" is 14, plus the trailing blank, and the regex
  // anchors it at the line start.
  static const std::regex k_stamp(R"(^\d\d/\d\d \d\d:\d\d:\d\d )");
  std::string result;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // A last line without a newline is still checked and gets a "\n" appended, so outputs "x" and
    // "x\n" give the same result.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    EXPECT_TRUE(std::regex_search(line, k_stamp)) << line;
    // The min keeps substr in range when a short line has already failed the check: a 5-character
    // line yields "" instead of throwing.
    result += line.substr(std::min<std::size_t>(15, line.size())) + "\n";
    // Jumping past the newline leaves start equal to size after a final "\n", so no empty trailing
    // line is checked.
    start = end + 1;
  }
  return result;
}

} // namespace

// Each case runs in an empty folder with no settings file, and the environment line then reads
// Homologacao.
TEST(ConsoleE2E, CommandsPrintTimeStampedFields) {
  const struct {
    const char* why;
    std::vector<std::string> args;
    const char* lines;
  } k_cases[] = {
      {"versao", {"versao"}, "Ambiente: Homologacao\nVersao: 2.0.20.0\n"},
      {"--debug changes nothing visible", {"--debug", "versao"},
       "Ambiente: Homologacao\nVersao: 2.0.20.0\n"},
      {"unknown command", {"nao-existe", "1"},
       "Ambiente: Homologacao\nError: Comando nao-existe inexistente!\n"},
      {"command names are case-sensitive", {"Versao"},
       "Ambiente: Homologacao\nError: Comando Versao inexistente!\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir cwd;
    auto r = run_monitor(c.args, cwd.path());
    // Even an unknown command exits 0 with an empty stderr; its failure appears only as an
    // "Error:" line on stdout.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(without_time_stamps(r.out), c.lines);
  }
}

TEST(ConsoleE2E, SettingsFileNamedByOptionOrDefault) {
  const struct {
    const char* why;
    const char* file;
    std::vector<std::string> args;
  } k_cases[] = {
      {"default ./Config.ini", "Config.ini", {"versao"}},
      {"--config-file with a blank", "outro.ini", {"--config-file", "outro.ini", "versao"}},
      {"--config-file=", "outro.ini", {"versao", "--config-file=outro.ini"}},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir cwd;
    // The file uses lower-case section and key names and CRLF line ends, and Ambiente=0 is
    // expected to print as Producao.
    cwd.write(c.file, "[dados]\r\ntokencliente=0001\r\n[WebService]\r\nAmbiente=0\r\n");
    auto r = run_monitor(c.args, cwd.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(without_time_stamps(r.out), "Emissor: 0001 Ambiente: Producao\nVersao: 2.0.20.0\n");
    EXPECT_FALSE(fs::exists(cwd.path() / "xml")) << "the emitter's folder comes with its first saved file";
  }
}

TEST(ConsoleE2E, RefusedTokenEndsTheProcessBeforeAnyFolder) {
  // Both tokens contain path characters. Each must end the process with exit code 1 and no stdout,
  // before the xml folder is created.
  for (const char* token : {"..", "a/b"}) {
    SCOPED_TRACE(token);
    test::TempDir cwd;
    cwd.write("Config.ini", std::string("[Dados]\nTokenCliente=") + token + "\n");
    auto r = run_monitor({"versao"}, cwd.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    // One line: the failure's class name, ": ", its message.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(^[A-Za-z_]\w*: [^\n]+\n$)"))) << r.err;
    EXPECT_FALSE(fs::exists(cwd.path() / "xml"));
  }
}
