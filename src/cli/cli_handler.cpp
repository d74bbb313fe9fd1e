#include "cli/cli_handler.hpp"

#include "cli/console_response.hpp"
#include "cli/messages.hpp"
#include "dispatcher/dispatcher.hpp"
#include "util/log_context.hpp"

#include <iostream>

namespace cli {

void RunCommandLine(const TParseResult& args) {
  if (args.Args.empty()) {
    PrintUsage();
    return;
  }
  // Output is UTF-8 here; there is no console code page to set.
  config::IConfiguracoesPtr configuracoes = CreateConfiguracoes(args);
  // The lines logged while the command runs carry who asked and what.
  const util::TLogScope scope;
  if (const std::string token = configuracoes->GetTokenEmissor(); !token.empty())
    util::SetLogField("token", token);
  util::SetLogField("command", args.Args.front());
  // The dispatcher holds the only reference to the response; both go with it.
  dispatcher::TDispatcher dispatcher(configuracoes, std::make_shared<TConsoleResponse>());
  dispatcher.RunCommand(args.Args.front(), args.Args);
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
