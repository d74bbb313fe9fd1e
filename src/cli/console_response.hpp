#pragma once
// The console implementation of the output contract: each field becomes one
// log line "name: value" at INFO on the root logger.

#include "dispatcher/response.hpp"

namespace cli {

class TConsoleResponse : public dispatcher::TFieldResponse {
public:
  // Logs one line "name: value" per field, in order, at INFO. The fields stay.
  void Send() override;
};

} // namespace cli
