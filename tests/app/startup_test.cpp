/*
 * Checks the command line that ParseCmdLineArgs builds: its declared options, the defaults it
 * fills in for config-file, log-file, bind and port, and class_name, which names an exception's
 * dynamic type without namespaces. parse puts a program name first because ParseCmdLineArgs treats
 * the first entry as argv[0]; the versao case shows it never reaches Args.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

namespace {

cli::TParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sefaz-monitor");
  return app::ParseCmdLineArgs(static_cast<int>(args.size()), args.data());
}

} // namespace

// A default is added only when the option is absent or given empty, and when an option appears
// twice the first value is kept.
TEST(Startup, DefaultsApplyOnlyToAbsentValues) {
  const struct {
    const char* why;
    std::vector<const char*> args;
    const char* config_file;
    const char* log_file;
  } k_cases[] = {
      {"nothing given", {}, "./Config.ini", "./sefaz.log"},
      {"given values win", {"--config-file", "a.ini", "--log-file=b.log"}, "a.ini", "b.log"},
      {"an empty value takes the default", {"--config-file="}, "./Config.ini", "./sefaz.log"},
      {"the first of two values wins", {"--config-file=a.ini", "--config-file=b.ini"}, "a.ini",
       "./sefaz.log"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    cli::TParseResult r = parse(c.args);
    EXPECT_EQ(r.GetValue("config-file"), c.config_file);
    EXPECT_EQ(r.GetValue("log-file"), c.log_file);
  }
}

TEST(Startup, DeclaresTheSixOptions) {
  cli::TParseResult r = parse({"--debug", "--cli", "--server", "--hide", "versao"});
  for (const char* key : {"debug", "cli", "server", "hide"}) EXPECT_TRUE(r.Has(key)) << key;
  EXPECT_EQ(r.Args, std::vector<std::string>{"versao"});
}

TEST(Startup, HttpServiceListensOnLoopback8080UnlessTold) {
  cli::TParseResult defaults = parse({"--server"});
  EXPECT_EQ(defaults.GetValue("bind"), "127.0.0.1");
  EXPECT_EQ(defaults.GetValue("port"), "8080");
  cli::TParseResult given = parse({"--server", "--bind=0.0.0.0", "--port", "9090"});
  EXPECT_EQ(given.GetValue("bind"), "0.0.0.0");
  EXPECT_EQ(given.GetValue("port"), "9090");
}

namespace outer::inner {
struct EDFeException : std::runtime_error {
  using std::runtime_error::runtime_error;
};
} // namespace outer::inner

TEST(Startup, ClassNameIsTheUnqualifiedDynamicType) {
  outer::inner::EDFeException dfe("x");
  const std::exception& as_base = dfe;
  // Called through a base reference, class_name still gives the derived type, with the namespace
  // outer::inner dropped.
  EXPECT_EQ(app::class_name(as_base), "EDFeException");
  EXPECT_EQ(app::class_name(cli::EParameterMissing("--x")), "EParameterMissing");
  EXPECT_EQ(app::class_name(std::runtime_error("x")), "runtime_error");
}
