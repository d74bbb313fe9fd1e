#pragma once
// The fiscal command dispatcher: one object per command (console) or request
// (HTTP). Builds and configures the three engines, runs one command from one
// of its two tables, turns failures into output fields and calls Send.

#include "config/configuracoes.hpp"
#include "dispatcher/response.hpp"

#include <memory>
#include <string>
#include <vector>

namespace dispatcher {

class TDispatcher {
public:
  // Creates the engines and applies `configuracoes` to them. Throws when a
  // folder cannot be created or the token / serial is not a plain path component.
  TDispatcher(config::IConfiguracoesPtr configuracoes, IResponsePtr response);
  ~TDispatcher();
  TDispatcher(const TDispatcher&) = delete;
  TDispatcher& operator=(const TDispatcher&) = delete;

  // The command-line table: `args` is the whole positional list, the command
  // name at position 0. Never throws; ends with Send.
  void RunCommand(const std::string& name, const std::vector<std::string>& args);
  // The HTTP document table: `body` is the request body. Never throws; ends with Send.
  void RunDocumentCommand(const std::string& name, const std::string& body);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

} // namespace dispatcher
