#pragma once
// Command line of sefaz-sim.

#include "server.hpp"
#include "simulator.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

struct Options {
  unsigned short port = 0;
  TlsFiles tls;
  SimulatorConfig simulator;
  std::vector<std::filesystem::path> seeds;
  bool help = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses argv. `default_schemas` is used when --schemas is not given.
// Throws UsageError for an unknown option, a missing value or a bad number.
Options parse_options(int argc, char** argv, const std::filesystem::path& default_schemas);

extern const char* const k_usage;

} // namespace sim
