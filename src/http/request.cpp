/*
 * Presents a THttpRequestInfo to handlers. Header lines are split into name/value entries on the
 * first GetHeaders call and then cached, and path parameters live in a list the router fills
 * through PathParams.
 */
#include "http/request.hpp"

#include "util/codepage.hpp"
#include "util/text.hpp"

namespace http {

TRequest::TRequest(const THttpRequestInfo& info) : m_info(info) {}

const TNameValueList& TRequest::GetHeaders() {
  if (!m_headers) {
    m_headers.emplace();
    for (const auto& line : m_info.raw_headers) {
      const auto colon = line.find(':');
      // A line without a colon becomes a name with an empty value; other values are trimmed, then
      // passed through util::to_utf8.
      if (colon == std::string::npos)
        m_headers->emplace_back(line, std::string{});
      else
        m_headers->emplace_back(
            line.substr(0, colon),
            util::to_utf8(util::trim(std::string_view(line).substr(colon + 1))));
    }
  }
  return *m_headers;
}

std::string TRequest::GetHeader(std::string_view name) {
  return FindValue(GetHeaders(), name);
}

std::string TRequest::GetPathParam(std::string_view name) {
  return FindValue(PathParams(), name);
}

TNameValueList& TRequest::PathParams() {
  if (!m_path_params)
    m_path_params.emplace();
  return *m_path_params;
}

} // namespace http
