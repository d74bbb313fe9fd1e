/*
 * Checks TArgumentParser, which sorts command-line entries into positionals (Args), switches and
 * key-value options, and TParseResult, which holds them. Options must be declared with AddArgument
 * before parsing, and each is stored under its name without leading dashes. The helpers turn a
 * result into strings so that each case compares single lines.
 */
#include "cli/argument_parser.hpp"

#include <gtest/gtest.h>


using namespace cli;

namespace {

// The option set the program declares.
TArgumentParser program_parser() {
  // Declares the same options as the program: two take a value and four are switches.
  TArgumentParser p;
  p.AddArgument("--config-file", TakesValue::yes);
  p.AddArgument("--log-file", TakesValue::yes);
  p.AddArgument("--debug", TakesValue::no);
  p.AddArgument("--cli", TakesValue::no);
  p.AddArgument("--server", TakesValue::no);
  p.AddArgument("--hide", TakesValue::no);
  return p;
}

std::string values_of(const TParseResult& r) {
  std::string out;
  for (const char* key : {"config-file", "log-file"})
    if (r.Has(key)) out += std::string(key) + "=" + r.GetValue(key) + ";";
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  // Every item is followed by a bar, so an empty list gives an empty string and a list holding one
  // empty entry gives a lone bar.
  for (const auto& s : list) out += s + "|";
  return out;
}

} // namespace

// An entry starting with a dash is an option; anything else, even an empty entry or a=b, is
// positional and kept in order with duplicates. A value comes after the first equals sign or from
// the next entry, even one starting with a dash. The first non-empty value wins, and a repeated
// switch is stored once.
TEST(ArgumentParser, SortsEntries) {
  const struct {
    const char* why;
    std::vector<std::string> entries;
    const char* args;
    const char* switches;
    const char* values;
  } k_cases[] = {
      {"command then switch", {"status-sefaz-cte", "--debug"}, "status-sefaz-cte|", "debug|", ""},
      {"options before, between and after positionals",
       {"--debug", "consulta-cte", "--log-file", "l.log", "123", "--server"},
       "consulta-cte|123|", "debug|server|", "log-file=l.log;"},
      {"value with equals sign", {"--config-file=x.ini"}, "", "", "config-file=x.ini;"},
      {"value as next entry", {"--config-file", "x.ini"}, "", "", "config-file=x.ini;"},
      {"value split at the first equals sign", {"--config-file=a=b"}, "", "", "config-file=a=b;"},
      {"a value may start with a dash", {"--config-file", "-x"}, "", "", "config-file=-x;"},
      {"first occurrence of a value option wins",
       {"--config-file", "a.ini", "--config-file=b.ini"}, "", "", "config-file=a.ini;"},
      {"empty value counts as absent, a later one then counts",
       {"--log-file=", "--log-file", "z.log"}, "", "", "log-file=z.log;"},
      {"a switch given twice is recorded once", {"--debug", "--debug"}, "", "debug|", ""},
      {"no dash: positional, equals sign included", {"a=b"}, "a=b|", "", ""},
      {"empty entry is positional; duplicates kept", {"", "x", "x"}, "|x|x|", "", ""},
  };
  // One parser serves every case, which relies on ParseArguments leaving nothing behind from one
  // call to the next.
  TArgumentParser parser = program_parser();
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    TParseResult r = parser.ParseArguments(c.entries);
    EXPECT_EQ(joined(r.Args), c.args);
    EXPECT_EQ(joined(r.Switches), c.switches);
    EXPECT_EQ(values_of(r), c.values);
  }
}

// Parsing stops at the first bad entry. An undeclared or differently cased option, a lone dash, or
// a switch given a value throws EInvalidArgument naming only the option, while a value option with
// nothing after it throws EParameterMissing.
TEST(ArgumentParser, RejectsBadEntries) {
  const struct {
    const char* why;
    std::vector<std::string> entries;
    const char* message;
    bool missing;  // EParameterMissing rather than EInvalidArgument
  } k_cases[] = {
      {"undeclared option", {"--verbose"}, "Invalid argument \"--verbose\"", false},
      {"option names are case-sensitive", {"--Debug"}, "Invalid argument \"--Debug\"", false},
      {"a lone dash", {"-"}, "Invalid argument \"-\"", false},
      {"switch given a value names the key", {"--debug=1"}, "Invalid argument \"--debug\"", false},
      {"undeclared option with a value", {"--x=1"}, "Invalid argument \"--x\"", false},
      {"value option last", {"versao", "--config-file"}, "Missing value for \"--config-file\"",
       true},
      {"parsing stops at the first bad entry", {"--nope", "--log-file"},
       "Invalid argument \"--nope\"", false},
  };
  TArgumentParser parser = program_parser();
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    try {
      parser.ParseArguments(c.entries);
      ADD_FAILURE() << "no exception";
    } catch (const EParameterMissing& e) {
      EXPECT_TRUE(c.missing);
      EXPECT_STREQ(e.what(), c.message);
    } catch (const EInvalidArgument& e) {
      EXPECT_FALSE(c.missing);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ArgumentParser, DeclaredOptions) {
  TArgumentParser p;
  p.AddArgument("--two", TakesValue::yes);
  p.AddArgument("-one", TakesValue::no);
  p.AddArgument("none", TakesValue::no);
  // Dest drops one or two leading dashes and leaves a name without dashes unchanged.
  EXPECT_EQ(p.GetArgument("--two").Dest, "two");
  EXPECT_EQ(p.GetArgument("-one").Dest, "one");
  EXPECT_EQ(p.GetArgument("none").Dest, "none");
  // FindArgument matches both the exact declared name, case included, and whether the option takes
  // a value.
  EXPECT_TRUE(p.FindArgument("--two", TakesValue::yes));
  EXPECT_FALSE(p.FindArgument("--two", TakesValue::no));
  EXPECT_FALSE(p.FindArgument("--TWO", TakesValue::yes));
  try {
    p.GetArgument("--three");
    ADD_FAILURE() << "no exception";
  } catch (const ENoMatchArgument& e) {
    EXPECT_STREQ(e.what(), "No such argument \"--three\"");
  }
}

// After parsing, keys are looked up without regard to case. AddValue and AddSwitch leave an
// existing key alone, so defaults added afterwards never replace given values and SERVER is not
// stored a second time.
TEST(ParseResult, KeysIgnoreCaseAndDefaultsNeverOverride) {
  TParseResult r = program_parser().ParseArguments({"--server", "--config-file=a.ini"});
  r.AddValue("config-file", "./Config.ini");
  r.AddValue("log-file", "./sefaz.log");
  r.AddSwitch("SERVER");
  EXPECT_EQ(r.GetValue("CONFIG-FILE"), "a.ini");
  EXPECT_EQ(r.GetValue("log-file"), "./sefaz.log");
  // A switch read as a value gives an empty string; only a key never set throws.
  EXPECT_EQ(r.GetValue("server"), "");
  EXPECT_EQ(r.Switches.size(), 1u);
  try {
    r.GetValue("debug");
    ADD_FAILURE() << "no exception";
  } catch (const ENoSuchArgument& e) {
    EXPECT_STREQ(e.what(), "No such argument \"debug\"");
  }
}

TEST(ArgumentParser, ProcessArgumentsSkipsProgramPath) {
  const char* argv[] = {"/bin/prog", "versao", "--debug"};
  // WithProgramPath::no drops argv[0], and ParseCommandLine drops it too, so the program path
  // never becomes a positional.
  EXPECT_EQ(TArgumentParser::ProcessArguments(3, argv, TArgumentParser::WithProgramPath::no),
            (std::vector<std::string>{"versao", "--debug"}));
  EXPECT_EQ(TArgumentParser::ProcessArguments(3, argv, TArgumentParser::WithProgramPath::yes)
                .front(),
            "/bin/prog");
  TParseResult r = program_parser().ParseCommandLine(3, argv);
  EXPECT_EQ(joined(r.Args), "versao|");
  EXPECT_TRUE(r.Has("debug"));
}
