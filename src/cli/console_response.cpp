/*
 * Logs each response field, in field order, as one INFO line.
 */
#include "cli/console_response.hpp"

#include <spdlog/spdlog.h>

namespace cli {

void TConsoleResponse::Send() {
  for (const auto& [name, value] : Fields()) spdlog::info("{}: {}", name, value);
}

} // namespace cli
