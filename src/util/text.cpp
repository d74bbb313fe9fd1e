/*
 * String helpers that work byte by byte, with no locale. They cover ASCII case mapping, a case
 * fold that also lowers the two-byte UTF-8 forms of Latin-1 capitals, trimming, splitting,
 * replacing and integer parsing. The case-insensitive comparisons are built on fold_case.
 */
#include "util/text.hpp"
#include "util/text_search.hpp"

#include <cctype>
#include <charconv>

namespace util {

std::string upper_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string fold_case(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      r.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // U+00C0..U+00DE (except U+00D7) are encoded C3 80..C3 9E; lower case adds 0x20.
      auto d = static_cast<unsigned char>(s[i + 1]);
      // C3 89 ("É") becomes C3 A9 ("é"). C3 97 is the multiplication sign, which has no lower
      // case, so it is left as it is.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
      r.push_back(static_cast<char>(c));
      r.push_back(static_cast<char>(d));
      ++i;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

// Both sides fold the same way, so "ÇÃO" equals "ção"; any other non-ASCII bytes must match
// exactly.
bool iequals(std::string_view a, std::string_view b) { return fold_case(a) == fold_case(b); }

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string_view trim_view(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// Always yields one more part than there are separators: "" gives {""}, "a,,b" gives {"a","","b"}
// and "a," gives {"a",""}.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return s;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // The search resumes after the inserted text, so a `to` that contains `from` (such as "a" to
    // "aa") is not replaced again.
    pos += to.size();
  }
  return s;
}

bool only_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string digits_of(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

std::string pad_left(std::string_view s, std::size_t width, char fill) {
  // Never cuts the text: pad_left("7", 3, '0') gives "007", and pad_left("12345", 3, '0') gives
  // "12345".
  if (s.size() >= width) return std::string(s);
  return std::string(width - s.size(), fill) + std::string(s);
}

bool parse_int(std::string_view s, long long& out) {
  s = trim_view(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The sign is read before the base prefix, so "-0x1F" gives -31. A bare "0x" is not stripped,
  // and it then fails the end check after its "0" is read.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = negative ? -value : value;
  return true;
}

bool contains_ci(std::string_view s, std::string_view needle) {
  // Only ASCII letters fold here, so unlike iequals an accented capital does not match its lower
  // case.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (needle.size() > s.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && lower(s[i + j]) == lower(needle[j])) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

} // namespace util
