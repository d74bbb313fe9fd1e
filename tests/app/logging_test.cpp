/*
 * Checks the logging setup. ConfigureLogging makes a default logger named ROOT whose level follows
 * --debug, ShutdownLogging removes it, and the json format writes each message as one JSON object
 * on one line. Fields set inside a TLogScope go into every line formatted within that scope and
 * vanish when it ends. The tests that configure logging successfully also shut it down, because
 * the default logger is global spdlog state shared across tests.
 */
#include "app/logging.hpp"
#include "util/log_context.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <regex>

TEST(Logging, RootLoggerIsTheDefaultWithThresholdFromDebug) {
  const struct {
    const char* why;
    bool debug;
    spdlog::level::level_enum level;
  } k_cases[] = {
      {"INFO without --debug", false, spdlog::level::info},
      {"DEBUG with --debug", true, spdlog::level::debug},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    cli::TParseResult args;
    if (c.debug) args.AddSwitch("debug");
    app::ConfigureLogging(args);
    auto root = spdlog::default_logger();
    EXPECT_EQ(root->name(), "ROOT");
    EXPECT_EQ(root->level(), c.level);
    EXPECT_EQ(root->sinks().size(), 1u);
    app::ShutdownLogging();
    // Shutdown must drop ROOT from spdlog's registry, or the next case would find the old logger
    // still there.
    EXPECT_EQ(spdlog::get("ROOT"), nullptr);
  }
}

TEST(Logging, JsonLinesCarryTheTimeLevelFieldsAndMessage) {
  cli::TParseResult args;
  args.AddValue("log-format", "json");
  app::ConfigureLogging(args);
  // The formatter runs directly on a hand-built message, so the line is checked without passing
  // through any sink.
  app::JsonLineFormatter json;
  const auto line = [&json](spdlog::level::level_enum level, std::string_view text) {
    const spdlog::details::log_msg msg("ROOT", level, text);
    spdlog::memory_buf_t out;
    json.format(msg, out);
    return std::string(out.data(), out.size());
  };
  {
    const util::TLogScope scope;
    util::SetLogField("token", "0001");
    util::SetLogField("command", "status-sefaz-cte");
    util::SetLogField("cStat", "107");
    util::SetLogNumber("duration_ms", 12.5);
    // Quotes, a CR LF and an invalid byte. Quotes and line ends must be escaped to keep the record
    // on one line, and the invalid byte must be replaced so the result parses as JSON.
    const std::string text = line(spdlog::level::info, "linha \"com\" aspas\r\ne acentuação \xff");
    ASSERT_EQ(text.back(), '\n');
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const auto parsed = nlohmann::json::parse(text);
    EXPECT_TRUE(std::regex_match(parsed.at("time").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")));
    EXPECT_EQ(parsed.at("level"), "info");
    EXPECT_EQ(parsed.at("token"), "0001");
    EXPECT_EQ(parsed.at("command"), "status-sefaz-cte");
    EXPECT_EQ(parsed.at("cStat"), "107");
    // SetLogField values stay JSON strings even when they look numeric, as cStat shows, while
    // SetLogNumber gives a JSON number.
    EXPECT_EQ(parsed.at("duration_ms"), 12.5);
    EXPECT_EQ(parsed.at("message"), "linha \"com\" aspas\r\ne acentuação \xef\xbf\xbd");
  }
  // Outside a scope nothing of the request is left.
  const auto parsed = nlohmann::json::parse(line(spdlog::level::warn, "x"));
  // The warn level is written under the long name spdlog gives it.
  EXPECT_EQ(parsed.at("level"), "warning");
  EXPECT_FALSE(parsed.contains("token"));
  EXPECT_FALSE(parsed.contains("duration_ms"));
  app::ShutdownLogging();
}

TEST(Logging, UnknownFormatIsRefused) {
  cli::TParseResult args;
  args.AddValue("log-format", "xml");
  EXPECT_THROW(app::ConfigureLogging(args), std::invalid_argument);
}
