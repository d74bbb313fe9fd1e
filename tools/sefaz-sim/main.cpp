// sefaz-sim: plays the tax authorities' web services for tests and the demo.

#include "options.hpp"
#include "server.hpp"
#include "signature.hpp"
#include "simulator.hpp"

#include <libxml/parser.h>

#include <csignal>
#include <filesystem>
#include <iostream>

namespace {

// ../shared/schemas beside the working folder, or one level higher (worktrees).
std::filesystem::path default_schemas() {
  // Tries the two relative paths in order and returns the first one that exists, made absolute.
  for (const char* candidate : {"../shared/schemas", "../../shared/schemas"})
    if (std::filesystem::is_directory(candidate)) return std::filesystem::absolute(candidate);
  // When neither exists, the relative default comes back unchanged, and the CTe-folder check in
  // main then reports it.
  return "../shared/schemas";
}

} // namespace

int main(int argc, char** argv) {
  // With SIGPIPE ignored, writing to a client that hung up fails with an error instead of killing
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  sim::Options options;
  try {
    options = sim::parse_options(argc, argv, default_schemas());
  } catch (const sim::UsageError& e) {
    std::cerr << "sefaz-sim: " << e.what() << "\n" << sim::k_usage;
    // Exit codes are 2 for a command-line error, 0 after --help and 1 for any failure while
    // starting or serving.
    return 2;
  }
  if (options.help) {
    std::cout << sim::k_usage;
    return 0;
  }
  try {
    xmlInitParser();
    sim::init_xmlsec();
    // A schema folder without a CTe subfolder is refused before the simulator is built.
    if (!std::filesystem::is_directory(options.simulator.schemas / "CTe"))
      throw std::runtime_error("schema folder not found: " + options.simulator.schemas.string());
    sim::Simulator simulator(options.simulator);
    // Seeds are registered in command-line order before serve is called, so the documents exist
    // before the first request is accepted.
    for (const auto& seed : options.seeds) simulator.seed(seed);
    sim::serve(simulator, options.port, options.tls);
  } catch (const std::exception& e) {
    std::cerr << "sefaz-sim: " << e.what() << std::endl;
    return 1;
  }
}
