/*
 * Converts between UTF-8 and Windows-1252 and strips accents, all built on sequence_length, which
 * measures one well-formed UTF-8 sequence or reports it malformed. next_code_point uses it to
 * decode, reading a malformed byte as the code point of the same value, so every byte string
 * decodes without error. The table covers only 0x80..0x9F because every other Windows-1252 byte
 * maps to the code point of its own value. to_utf8 keeps valid UTF-8 and otherwise treats the
 * input as Windows-1252.
 */
#include "util/codepage.hpp"

namespace util {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined positions, which
// map to the C1 control of the same value (as Windows' own converter does).
constexpr char16_t k_cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Chooses 1 to 4 bytes by range: 0xE9 needs two, 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of a well-formed UTF-8 sequence starting at `pos`, 0 when malformed.
static std::size_t sequence_length(std::string_view s, std::size_t pos) {
  auto c = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t cp;
  if (c < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 could only start an overlong two-byte form, and 0xF5 upward would
  // exceed 0x10FFFF, so they are refused here.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
  else return 0;
  // A sequence cut off by the end of the text is malformed.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    auto d = static_cast<unsigned char>(s[pos + i]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects three- and four-byte forms that a shorter sequence could hold, values beyond 0x10FFFF,
  // and UTF-16 surrogate halves.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t len = sequence_length(bytes, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  std::size_t len = sequence_length(s, pos);
  auto c = static_cast<unsigned char>(s[pos]);
  // pos must be inside s; a malformed byte, like an ASCII one, is returned as its own value and
  // consumed alone.
  if (len <= 1) {
    ++pos;
    return c;
  }
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += len;
  return cp;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 upward take two or three UTF-8 bytes, so some room beyond the input size is
  // reserved.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    if (c >= 0x80 && c <= 0x9F && k_cp1252_high[c - 0x80] != 0) cp = k_cp1252_high[c - 0x80];
    append_utf8(out, cp);
  }
  return out;
}

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = next_code_point(utf8, pos);
    // These code points share their value with their Windows-1252 byte.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char mapped = '?';
    // A code point in 0x80..0x9F is matched only at a zero slot, mirroring the decoding; a code
    // point with no match stays '?'.
    for (int i = 0; i < 32; ++i)
      if (k_cp1252_high[i] == cp || (k_cp1252_high[i] == 0 && cp == char32_t(0x80 + i)))
        mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

std::string to_utf8(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : cp1252_to_utf8(bytes);
}

std::string_view strip_bom(std::string_view bytes) {
  // Returns a view into the same bytes, so the caller's buffer must outlive it.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

namespace {

// Plain letter for each Latin-1 code point 0xC0..0xFF (0 = keep).
constexpr char k_letra_sem_acento[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    'o', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y'};

// ASCII character for each Latin-1 code point 0xC0..0xFF.
constexpr std::string_view k_ascii_sem_acento =
    "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";

char ascii_sem_acento(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF)
    return k_ascii_sem_acento[cp - 0xC0];
  // Backspace, LF, CR and printable ASCII pass through; every other code point, including those
  // above 0xFF, becomes a blank.
  if (cp == 8 || cp == 10 || cp == 13 || (cp >= 32 && cp <= 126))
    return static_cast<char>(cp);
  return ' ';
}

} // namespace

std::string remover_acentos(std::string_view utf8, SemAcentos regra) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(utf8, pos);
    // In the letras branch for unchanged characters, the original bytes are copied rather than cp
    // being re-encoded, so malformed bytes come out exactly as they came in.
    if (regra == SemAcentos::ascii)
      out += ascii_sem_acento(cp);
    else if (cp >= 0xC0 && cp <= 0xFF && k_letra_sem_acento[cp - 0xC0] != 0)
      out += k_letra_sem_acento[cp - 0xC0];
    else
      out.append(utf8.substr(start, pos - start));
  }
  return out;
}

} // namespace util
