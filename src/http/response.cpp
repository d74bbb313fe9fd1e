/*
 * Builds one answer on the server's THttpResponseInfo: status, type and headers go straight into
 * it, while the body waits as lines or a stream until Flush hands it over after the last body
 * call.
 */
#include "http/response.hpp"

namespace http {

TResponse::TResponse(THttpResponseInfo& info) : m_info(info) {
  m_info.status = 200;
  m_info.content_type = std::string(k_text_plain);
}

void TResponse::SetText(std::string_view text) {
  m_lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      m_lines.emplace_back(text.substr(start));
      break;
    }
    m_lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A CR right before LF is one break: "a\r\nb" gives "a" and "b", not an empty line between
    // them.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
}

void TResponse::SetBodyStream(std::unique_ptr<std::istream> stream) {
  m_stream = std::move(stream);
}

void TResponse::Flush() {
  if (m_stream) {
    m_info.content_stream = std::move(m_stream);
    m_info.content_text.reset();
  } else if (!m_lines.empty()) {
    std::string text;
    for (const auto& line : m_lines)
      text.append(line).append("\r\n");
    m_info.content_text = std::move(text);
  }
}

} // namespace http
