#pragma once
// The response of one request as the route handlers build it.

#include "http/http_records.hpp"

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// The content type of plain-text answers (every text here is UTF-8).
inline constexpr std::string_view k_text_plain = "text/plain; charset=utf-8";

class TResponse {
public:
  // Status 200, content type "text/plain; charset=utf-8", an empty body
  // text. Keeps `info` (not owned), which must outlive the response.
  explicit TResponse(THttpResponseInfo& info);

  int GetStatus() const { return m_info.status; }
  // The reason phrase is the standard one for `code`.
  void SetStatus(int code) { m_info.status = code; }
  void SetContentType(const std::string& content_type) { m_info.content_type = content_type; }
  // Sets header `name` (any case) to `value`, replacing an earlier value.
  void SetHeader(const std::string& name, const std::string& value) { m_info.SetCustomHeader(name, value); }
  // Replaces the body text by `text`, split into lines at CR LF, CR or LF.
  void SetText(std::string_view text);
  // Sends `stream` (from its start) instead of the body text. The response
  // owns it; a stream set earlier is freed.
  void SetBodyStream(std::unique_ptr<std::istream> stream);
  // Hands the body to the server: the stream when set, else every line of the
  // body text followed by CR LF, else nothing (status line and headers alone).
  void Flush();

private:
  THttpResponseInfo& m_info;
  std::vector<std::string> m_lines;
  std::unique_ptr<std::istream> m_stream;
};

} // namespace http
