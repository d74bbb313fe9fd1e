#pragma once
// Searches in large texts without copying them.

#include <string_view>

namespace util {

// Whether `s` holds `needle` without regard to ASCII case (no copy of `s`).
bool contains_ci(std::string_view s, std::string_view needle);

} // namespace util
