#pragma once
// The description of the HTTP API (docs/openapi.yaml), built into the program.

#include <string_view>

namespace http {

// The description as compact JSON, with the program's version as info.version.
std::string_view OpenApiJson();

} // namespace http
