#pragma once
// What the server hands to the application for one request, and what the
// application hands back: the plain records that TRequest and TResponse wrap.

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// Ordered name/value entries; names compare without regard to case and the
// first entry of a name wins.
using TNameValueList = std::vector<std::pair<std::string, std::string>>;

// The value of the first entry named `name` (any case); empty when absent.
std::string FindValue(const TNameValueList& list, std::string_view name);

struct THttpRequestInfo {
  std::string remote_ip;                // client address, "127.0.0.1"
  std::string method;                   // upper case
  std::string target;                   // as received
  std::string path;                     // decoded, without the query
  std::vector<std::string> raw_headers; // "Name: value", in the order received
  TNameValueList query_params;          // decoded, in the order written
  std::string body;                     // byte for byte
};

struct THttpResponseInfo {
  int status = 200;
  std::string content_type;
  TNameValueList custom_headers;
  // What is written after the headers: the text, else the stream, else nothing.
  std::optional<std::string> content_text;
  std::unique_ptr<std::istream> content_stream;

  // Sets header `name` (any case) to `value`, replacing an earlier value.
  void SetCustomHeader(const std::string& name, const std::string& value);
};

} // namespace http
