#pragma once
// Conversions at the edges: text inside the program is UTF-8; files and bodies
// that are not valid UTF-8 are read as Windows-1252.

#include <string>
#include <string_view>

namespace util {

bool is_valid_utf8(std::string_view bytes);
std::string cp1252_to_utf8(std::string_view bytes);
// Characters without a Windows-1252 code become '?'.
std::string utf8_to_cp1252(std::string_view utf8);
// `bytes` unchanged when it is valid UTF-8, else decoded as Windows-1252.
std::string to_utf8(std::string_view bytes);
// Removes a leading UTF-8 byte-order mark.
std::string_view strip_bom(std::string_view bytes);

// Decodes one code point at `pos` (advancing it); invalid bytes decode as themselves.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// What remover_acentos does besides plain letters for accented ones.
enum class SemAcentos {
  // Only the Latin-1 letters with a plain form change ("ção" -> "cao",
  // "Ø" -> "O", "ÿ" -> "y"); every other character stays as it is (the
  // values the XML writer sends).
  letras,
  // Each Latin-1 character 192..255 becomes one ASCII character (À..Å -> A,
  // Ø and ø -> 0, ß -> B, × -> x, ÷ -> /, Þ and þ -> b); then every character
  // other than backspace, LF, CR and 32..126 becomes a blank. One output
  // character per input character (the JSON keys).
  ascii,
};

// `utf8` without the accents of its Latin-1 letters, by `regra`; invalid
// bytes count as their Latin-1 character.
std::string remover_acentos(std::string_view utf8, SemAcentos regra);

} // namespace util
