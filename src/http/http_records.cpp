/*
 * Looks up and sets entries in ordered name/value lists without regard to case. Both functions
 * scan from the front and act on the first matching name, and setting appends only when no name
 * matches.
 */
#include "http/http_records.hpp"

#include "util/text.hpp"

namespace http {

std::string FindValue(const TNameValueList& list, std::string_view name) {
  for (const auto& [n, v] : list)
    if (util::iequals(n, name))
      return v;
  return {};
}

void THttpResponseInfo::SetCustomHeader(const std::string& name, const std::string& value) {
  for (auto& [n, v] : custom_headers) {
    if (util::iequals(n, name)) {
      v = value;
      return;
    }
  }
  custom_headers.emplace_back(name, value);
}

} // namespace http
