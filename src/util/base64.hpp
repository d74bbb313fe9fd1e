#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.

#include <string>
#include <string_view>

namespace util {

std::string base64_encode(std::string_view bytes);
// Decodes, ignoring blanks and line breaks; throws std::invalid_argument on
// any other character outside the alphabet.
std::string base64_decode(std::string_view text);

} // namespace util
