#pragma once
// The process-wide root logger "ROOT": one console sink on standard output,
// lines "dd/mm hh:nn:ss message" in local time, each written whole.

#include "cli/argument_parser.hpp"

namespace app {

// Creates the root logger, makes it spdlog's default and sets its threshold:
// DEBUG when `args` has "debug", INFO otherwise.
void ConfigureLogging(const cli::TParseResult& args);
// Flushes and releases every logger and its sinks.
void ShutdownLogging();

} // namespace app
