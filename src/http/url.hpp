#pragma once
// Decoding of the request target: the path and the query string.

#include "http/http_records.hpp"

#include <string>
#include <string_view>

namespace http {

// Turns "+" into a blank and "%" followed by two hexadecimal digits into that
// byte. An escape for byte 0, or a "%" not followed by two hexadecimal digits,
// is dropped together with the (at most two) characters after it. The result
// is read as Windows-1252 when it is not valid UTF-8.
std::string DecodeUrlComponent(std::string_view text);

// Splits `query` at each "&" and decodes every non-empty part into a name and
// a value (split at the first "="; a part without "=" has an empty value).
TNameValueList ParseQueryString(std::string_view query);

// Splits `target` at the first "?": the decoded path (a target of exactly "*"
// stays "*") and the decoded query parameters.
void SplitTarget(std::string_view target, std::string& path, TNameValueList& query);

} // namespace http
