#include "http_client.hpp"

#include "util/text.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace test {

namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

std::string HttpAnswer::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (util::iequals(n, name))
      return v;
  return {};
}

std::size_t HttpAnswer::header_count(const std::string& name) const {
  std::size_t count = 0;
  for (const auto& h : headers)
    if (util::iequals(h.first, name))
      ++count;
  return count;
}

struct Connection::Impl {
  net::io_context ioc;
  tcp::socket socket{ioc};
  std::string sent;
  std::string received; // read by received(), not yet by answer()
};

Connection::Connection(std::uint16_t port) : m(std::make_unique<Impl>()) {
  m->socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  timeval limit{20, 0};
  setsockopt(m->socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

Connection::~Connection() = default;

bool Connection::send(const std::string& bytes) {
  boost::system::error_code ec;
  m->sent += bytes;
  net::write(m->socket, net::buffer(bytes), ec);
  return !ec;
}

bool Connection::closed_within(int wait_ms) {
  pollfd p{m->socket.native_handle(), POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0)
    return false;
  char byte;
  const auto n = ::recv(m->socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n <= 0;
}

bool Connection::received(const std::string& text) {
  char chunk[4096];
  while (m->received.find(text) == std::string::npos) {
    boost::system::error_code ec;
    const auto n = m->socket.read_some(net::buffer(chunk), ec);
    m->received.append(chunk, n);
    if (ec)
      return m->received.find(text) != std::string::npos;
  }
  return true;
}

namespace {

// Whether `raw` holds a final (not 1xx) answer whose body came whole.
bool whole_final_answer(std::string_view raw, bool head) {
  while (!raw.empty()) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.eager(true);
    parser.skip(head);
    boost::system::error_code ec;
    const auto used = parser.put(net::buffer(raw.data(), raw.size()), ec);
    if (ec || !parser.is_done())
      return false;
    if (parser.get().result_int() / 100 != 1)
      return parser.content_length().has_value(); // without a length it ends where the server closes
    raw.remove_prefix(used);
  }
  return false;
}

} // namespace

HttpAnswer roundtrip(std::uint16_t port, const std::string& request, HalfClose half_close) {
  Connection connection(port);
  connection.send(request);
  return connection.answer(half_close);
}

HttpAnswer Connection::answer(HalfClose half_close) {
  auto& socket = m->socket;
  const std::string& request = m->sent;
  boost::system::error_code ec;
  if (half_close == HalfClose::yes)
    socket.shutdown(tcp::socket::shutdown_send, ec);

  std::string raw = std::move(m->received);
  m->received.clear();
  char chunk[16384];
  const bool head = request.rfind("HEAD", 0) == 0;
  // Until the server closes, or until a whole final answer came on a
  // connection it keeps open.
  while (!whole_final_answer(raw, head)) {
    const auto n = socket.read_some(net::buffer(chunk), ec);
    raw.append(chunk, n);
    if (ec)
      break;
  }
  HttpAnswer answer;
  if (raw.empty())
    return answer;
  answer.answered = true;
  std::string_view rest = raw;
  for (;;) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.eager(true);
    parser.skip(request.rfind("HEAD", 0) == 0);
    const auto used = parser.put(net::buffer(rest.data(), rest.size()), ec);
    if (!parser.is_done())
      parser.put_eof(ec);
    const auto& res = parser.get();
    answer.status = static_cast<int>(res.result_int());
    if (answer.status / 100 == 1 && used < rest.size()) {
      answer.interim_statuses.push_back(answer.status);
      rest.remove_prefix(used);
      continue;
    }
    for (const auto& field : res)
      answer.headers.emplace_back(field.name_string(), field.value());
    answer.body = res.body();
    // What follows belongs to the next answer on a kept-alive connection.
    if (parser.is_done())
      m->received.assign(rest.substr(used));
    return answer;
  }
}

std::string request_text(const std::string& method, const std::string& target,
                         const std::vector<std::string>& headers, const std::string& body) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
  for (const auto& h : headers)
    text += h + "\r\n";
  if (!body.empty())
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

HttpAnswer get(std::uint16_t port, const std::string& target,
               const std::vector<std::string>& headers) {
  return roundtrip(port, request_text("GET", target, headers));
}

} // namespace test
