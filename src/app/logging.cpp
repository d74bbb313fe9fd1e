#include "app/logging.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace app {

namespace {
constexpr const char* k_root_logger = "ROOT";
// Day/month and the time in local time, a blank, the message; no level.
constexpr const char* k_line_pattern = "%d/%m %H:%M:%S %v";
} // namespace

void ConfigureLogging(const cli::TParseResult& args) {
  // The _mt sink writes each line under a lock, so lines of concurrent
  // requests never interleave.
  auto logger = spdlog::get(k_root_logger);
  if (!logger) logger = spdlog::stdout_logger_mt(k_root_logger);
  logger->set_pattern(k_line_pattern, spdlog::pattern_time_type::local);
  logger->set_level(args.Has("debug") ? spdlog::level::debug : spdlog::level::info);
  logger->flush_on(spdlog::level::trace);
  spdlog::set_default_logger(logger);
}

void ShutdownLogging() { spdlog::shutdown(); }

} // namespace app
