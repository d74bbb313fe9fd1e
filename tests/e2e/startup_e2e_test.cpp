// Start-up of the real sefaz-monitor: options, usage text, exit codes.
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Runs the built executable itself, not a copy, with `cwd` as the working folder.
test::ProcessResult run_monitor(const std::vector<std::string>& args, const fs::path& cwd) {
  return test::run_process(test::bin_dir() / "sefaz-monitor", args, cwd);
}

// Splits on '\n' only; a final newline adds no empty entry, and CRs are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

} // namespace

TEST(StartupE2E, NoCommandPrintsTheUsageAndTouchesNothing) {
  // Once with no arguments at all and once with only switches and no command; both must print the
  // usage.
  for (const auto& args : {std::vector<std::string>{}, {"--debug", "--cli", "--hide"}}) {
    test::TempDir cwd;
    auto r = run_monitor(args, cwd.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    auto lines = lines_of(r.out);
    // Checks the exact number of usage lines; the chosen indexes cover the header, the first
    // options and the last commands.
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "Nenhum argumento informado!");
    EXPECT_EQ(lines[2], "Opções:");
    EXPECT_EQ(lines[3], "  --config-file = <filename>");
    EXPECT_EQ(lines[8], "  --log-format  = <text|json> (json: one JSON object per log line)");
    EXPECT_EQ(lines[24], "  valida-cte-xml <Arquivo XML>");
    EXPECT_EQ(lines[27], "  evento-cte <Arquivo JSON>");
    EXPECT_EQ(lines[40], "  evento-mdfe <Arquivo JSON>");
    EXPECT_EQ(lines[41], "  gera-damdfe-xml <Arquivo XML>");
    // The temp folder still being empty shows that no config, log or other file was created.
    EXPECT_TRUE(fs::is_empty(cwd.path()));
  }
}

TEST(StartupE2E, InvalidOptionsExitWithOne) {
  const struct {
    const char* why;
    std::vector<std::string> args;
    const char* out;
    const char* err;
  } k_cases[] = {
      {"option in another case", {"--Debug"}, "Argumento inválido!\nInvalid argument \"--Debug\"\n",
       ""},
      {"switch with a value, after a command", {"versao", "--debug=1"},
       "Argumento inválido!\nInvalid argument \"--debug\"\n", ""},
      {"value option as the last entry", {"versao", "--config-file"}, "",
       "EParameterMissing: Missing value for \"--config-file\"\n"},
  };
  // Each case runs in its own empty folder and must give exit code 1, the exact stdout and stderr,
  // and no files.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir cwd;
    auto r = run_monitor(c.args, cwd.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
  }
}

// The printing is a module loaded by the first printing command: a copy of
// the executable without it reports the missing file and writes nothing; with
// it beside the executable, or in ../lib/sefaz-monitor as installed, it prints.
TEST(StartupE2E, PrintingModuleIsFoundBesideOrInTheLibraryFolder) {
  // A processed CT-e sample for the printing command.
  const fs::path cte =
      test::shared_dir() / "samples/derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml";
  const struct {
    const char* why;
    const char* module_dir; // relative to the executable's folder; null: none
  } k_cases[] = {
      {"no module", nullptr},
      {"beside the executable", "."},
      {"installed library folder", "../lib/sefaz-monitor"},
  };
  // The executable is copied to root/bin so the relative module folders resolve against that copy.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir root;
    const fs::path bin = root.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(test::bin_dir() / "sefaz-monitor", bin / "sefaz-monitor");
    // "../lib/sefaz-monitor" places the module at root/lib/sefaz-monitor.
    if (c.module_dir) {
      fs::create_directories(bin / c.module_dir);
      fs::copy_file(test::bin_dir() / "sefaz-monitor-pdf.so", bin / c.module_dir / "sefaz-monitor-pdf.so");
    }
    // The working folder is root, not bin, so the module must be found relative to the executable
    // rather than the working folder.
    const auto r = test::run_process(bin / "sefaz-monitor", {"gera-dacte-xml", cte.string()}, root.path());
    // Printing counts as done when a non-empty pdf folder appears beside the copied executable.
    const bool printed = fs::exists(bin / "pdf") && !fs::is_empty(bin / "pdf");
    if (c.module_dir) {
      EXPECT_TRUE(printed) << r.out;
      EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    } else {
      EXPECT_FALSE(printed);
      // The error names the path beside the executable where the module was looked for.
      EXPECT_NE(r.out.find("Error: Módulo de impressão PDF não carregado (" + (bin / "sefaz-monitor-pdf.so").string() +
                           "): arquivo não encontrado"),
                std::string::npos)
          << r.out;
    }
  }
}
