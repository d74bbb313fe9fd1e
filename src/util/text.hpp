#pragma once
// Text helpers over UTF-8 strings. Case folding covers ASCII and the Latin-1
// letters (the only letters that appear in the system's names and settings).

#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string upper_ascii(std::string_view s);
std::string lower_ascii(std::string_view s);
// Lower-cases ASCII and the Latin-1 capital letters (À..Þ) of a UTF-8 text.
std::string fold_case(std::string_view utf8);
// Equal without regard to case (ASCII and Latin-1 letters).
bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view s, std::string_view prefix);

std::string_view trim_view(std::string_view s);
std::string trim(std::string_view s);
std::vector<std::string> split(std::string_view s, char sep);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
bool only_digits(std::string_view s);
// Keeps only the characters 0-9.
std::string digits_of(std::string_view s);
// Left-pads `s` with `fill` up to `width` characters (no truncation).
std::string pad_left(std::string_view s, std::size_t width, char fill = '0');

// Parses a decimal or 0x-hexadecimal integer; returns false for anything else.
bool parse_int(std::string_view s, long long& out);

} // namespace util
