#include "cli/cli_handler.hpp"

#include "cli/messages.hpp"

#include <iostream>
#include <stdexcept>

namespace cli {

void RunCommandLine(const TParseResult& args) {
  if (args.Args.empty()) {
    PrintUsage();
    return;
  }
  throw std::runtime_error("the command dispatcher is not part of this build");
}

void PrintUsage(std::ostream& out) {
  for (std::string_view line : messages::k_usage) out << line << '\n';
  out.flush();
}

void PrintUsage() { PrintUsage(std::cout); }

std::shared_ptr<config::TConfiguracoes> CreateConfiguracoes(const TParseResult& args) {
  return std::make_shared<config::TConfiguracoes>(
      args.GetValue("config-file"), args.GetValue("log-file"),
      args.Has("debug") ? config::TConfiguracoes::Debug::yes : config::TConfiguracoes::Debug::no);
}

} // namespace cli
