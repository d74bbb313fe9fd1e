#pragma once
// One incoming request as the route handlers see it.

#include "http/http_records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace http {

class TRequest {
public:
  // Keeps `info` (not owned), which must outlive the request.
  explicit TRequest(const THttpRequestInfo& info);

  // The decoded request path, without the query string.
  const std::string& GetPath() const { return m_info.path; }
  // One name/value entry per header line, in the order received: the name is
  // the text before the first ":", the value the rest without surrounding
  // blanks. Built on the first call.
  const TNameValueList& GetHeaders();
  // The first header named `name` (any case); empty when absent.
  std::string GetHeader(std::string_view name);
  // The path parameter captured by the router under `name` (any case); empty
  // when absent.
  std::string GetPathParam(std::string_view name);
  TNameValueList& PathParams();
  // The decoded query parameters, in the order written.
  const TNameValueList& GetQueryParams() const { return m_info.query_params; }
  // The body as received, byte for byte.
  const std::string& GetBody() const { return m_info.body; }
  const std::string& GetMethod() const { return m_info.method; }
  const std::string& GetRemoteIP() const { return m_info.remote_ip; }

private:
  const THttpRequestInfo& m_info;
  std::optional<TNameValueList> m_headers;
  std::optional<TNameValueList> m_path_params;
};

} // namespace http
