#pragma once
// A plain HTTP client for the server tests: sends raw bytes over loopback and
// reads until the server closes, so that "no response at all" can be seen.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct HttpAnswer {
  bool answered = false; // false: the server closed without a byte
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::vector<int> interim_statuses; // 1xx answers before the final one

  // The first header named `name` (any case), empty when absent.
  std::string header(const std::string& name) const;
  std::size_t header_count(const std::string& name) const;
};

enum class HalfClose { no, yes };

// Sends `request` as is to 127.0.0.1:`port`, optionally shuts the sending side,
// and reads the answer until the server closes (20 s at most).
HttpAnswer roundtrip(std::uint16_t port, const std::string& request,
                     HalfClose half_close = HalfClose::no);

// A one-line request with "Host" and the given extra header lines ("Name: value").
std::string request_text(const std::string& method, const std::string& target,
                         const std::vector<std::string>& headers = {},
                         const std::string& body = {});

// GET `target` with the given extra header lines.
HttpAnswer get(std::uint16_t port, const std::string& target,
               const std::vector<std::string>& headers = {});

} // namespace test
