#include "app/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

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
    EXPECT_EQ(spdlog::get("ROOT"), nullptr);
  }
}
