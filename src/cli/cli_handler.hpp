#pragma once
// The one-shot console front end: one command from the positional arguments,
// run through the dispatcher with the settings file, results as log lines.

#include "cli/argument_parser.hpp"
#include "config/configuracoes.hpp"

#include <memory>
#include <ostream>

namespace cli {

// Runs the command Args[0] with the whole positional list, or prints the
// usage text when there is none. Failures inside the command become output
// fields; a failure to read the settings or to create the dispatcher escapes.
void RunCommandLine(const TParseResult& args);

// Writes the usage text to `out` (standard output by default), without time stamps.
void PrintUsage(std::ostream& out);
void PrintUsage();

// The settings of the file named by "config-file", with "log-file" and "debug".
// Throws ENoSuchArgument when "config-file" or "log-file" is absent.
std::shared_ptr<config::TConfiguracoes> CreateConfiguracoes(const TParseResult& args);

} // namespace cli
