#pragma once
// Start-up and shut-down of the process: options, logging, one front end.

#include "cli/argument_parser.hpp"

#include <exception>
#include <string>

namespace app {

// Declares the program's options, parses argv and applies the defaults of
// "config-file" and "log-file" to what is still absent. Throws
// cli::EInvalidArgument and cli::EParameterMissing.
cli::TParseResult ParseCmdLineArgs(int argc, const char* const* argv);

// The whole life of the process; returns its exit code: 1 for an invalid
// option (two lines on standard output) or a failure that escapes a front end
// (one line "<class name>: <message>" on standard error), 0 otherwise.
int Run(int argc, const char* const* argv);

// The class name of `e` as the design names it ("EParameterMissing"): the
// dynamic type's name without namespaces.
std::string class_name(const std::exception& e);

} // namespace app
