#pragma once
// A plain HTTP client for the server tests: sends raw bytes over loopback and
// reads until the server closes, so that "no response at all" can be seen.

#include <cstdint>
#include <memory>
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

// One connection to 127.0.0.1:`port`, for requests sent in pieces.
class Connection {
public:
  explicit Connection(std::uint16_t port);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends `bytes`; false when the server no longer takes them.
  bool send(const std::string& bytes);
  // Waits up to `wait_ms` for the server to close its side without
  // answering; true when it did.
  bool closed_within(int wait_ms);
  // Reads until `text` has come (20 s at most); true when it did. What was
  // read stays part of answer().
  bool received(const std::string& text);
  // Optionally shuts the sending side, reads until the server closes (20 s at
  // most) and parses what came.
  HttpAnswer answer(HalfClose half_close = HalfClose::no);

private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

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
