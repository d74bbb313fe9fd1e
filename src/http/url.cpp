/*
 * Percent-decoding for request targets: SplitTarget decodes the path and hands the query to
 * ParseQueryString, which decodes each name and value with DecodeUrlComponent.
 */
#include "http/url.hpp"

#include "util/codepage.hpp"
#include "util/text.hpp"

namespace http {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // Any character that is not a hexadecimal digit gives -1, which DecodeUrlComponent treats as a
  // bad escape.
  return -1;
}

} // namespace

std::string DecodeUrlComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else {
      // Bytes are built one escape at a time, so "%C3%A9" yields the two bytes of a UTF-8 sequence
      // before the final conversion.
      const int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      const int byte = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
      if (byte != 0)
        out += static_cast<char>(byte);
      // Skips what the escape consumed without running past the end: for "%4" at the end, i + 2 is
      // out of range, the byte is 0 and dropped, and i advances by only 1.
      i += std::min<std::size_t>(2, text.size() - i - 1);
    }
  }
  return util::to_utf8(out);
}

TNameValueList ParseQueryString(std::string_view query) {
  TNameValueList params;
  for (const auto& part : util::split(query, '&')) {
    if (part.empty())
      continue;
    // Only the first "=" splits, so "x=a=b" gives name x and value "a=b".
    const auto eq = part.find('=');
    if (eq == std::string::npos)
      params.emplace_back(DecodeUrlComponent(part), std::string{});
    else
      params.emplace_back(DecodeUrlComponent(std::string_view(part).substr(0, eq)),
                          DecodeUrlComponent(std::string_view(part).substr(eq + 1)));
  }
  return params;
}

void SplitTarget(std::string_view target, std::string& path, TNameValueList& query) {
  const auto q = target.find('?');
  const auto raw_path = target.substr(0, q);
  // The path is decoded like a query part, so "+" in it becomes a blank too.
  path = raw_path == "*" ? std::string(raw_path) : DecodeUrlComponent(raw_path);
  query = q == std::string_view::npos ? TNameValueList{} : ParseQueryString(target.substr(q + 1));
}

} // namespace http
