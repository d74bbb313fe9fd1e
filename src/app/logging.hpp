#pragma once
// The process-wide root logger "ROOT": one console sink on standard output,
// lines "dd/mm hh:nn:ss message" in local time, each written whole; or, with
// "--log-format json", one JSON object per line for log collectors.

#include "cli/argument_parser.hpp"

#include <spdlog/formatter.h>

namespace app {

// Creates the root logger, makes it spdlog's default and sets its threshold:
// DEBUG when `args` has "debug", INFO otherwise. "log-format" chooses the
// lines: "text" (the default) or "json" (JsonLineFormatter). Throws
// std::invalid_argument for any other format, before changing anything.
void ConfigureLogging(const cli::TParseResult& args);
// Flushes and releases every logger and its sinks.
void ShutdownLogging();

// One JSON object per line: "time" (local time in ISO 8601 with milliseconds
// and the UTC offset, "2026-12-16T08:10:00.123-03:00"), "level" ("info",
// "warning", ...), then the thread's log fields (util::LogFields: "token",
// "command", "cStat", "duration_ms" when the work being done set them) and
// "message". Text that is not valid UTF-8 is written with replacement
// characters.
class JsonLineFormatter : public spdlog::formatter {
public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

} // namespace app
