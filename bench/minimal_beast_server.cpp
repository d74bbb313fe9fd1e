// The baseline of bench/http_load.sh: the least an asynchronous Boost.Beast
// server does per request — read the request, answer a fixed 200, and read
// the next one when the client keeps the connection alive (close otherwise).
// One io_context, one thread per core.
//   minimal_beast_server PORT

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
  explicit Session(tcp::socket socket) : m_stream(std::move(socket)) {}

  // Reads one whole request; on any read error, including the client closing the connection, it
  // closes the socket instead of answering. The handler holds a shared_ptr to the session, which
  // keeps it alive until the chain of reads and writes stops.
  void run() {
    // Resets the request so that fields parsed on an earlier request of a kept-alive connection do
    // not carry into the next parse. m_buffer is not cleared because it may already hold bytes of
    // the next request.
    m_request = {};
    http::async_read(m_stream, m_buffer, m_request,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec)
                         return self->close();
                       self->answer();
                     });
  }

private:
  void answer() {
    m_response.version(11);
    m_response.result(http::status::ok);
    m_response.set(http::field::server, "minimal");
    m_response.set(http::field::content_type, "text/plain");
    // Copies the client's keep-alive choice into the response; the write handler reads it back to
    // choose between reading again and closing.
    m_response.keep_alive(m_request.keep_alive());
    m_response.body() = "ok -> \r\n";
    // Sets Content-Length from the body.
    m_response.prepare_payload();
    http::async_write(m_stream, m_response, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      // Returning here without scheduling another operation drops the last shared_ptr, so the
      // session is destroyed after close.
      if (ec || !self->m_response.keep_alive())
        return self->close();
      self->run();
    });
  }

  // Errors go into `ec` and are ignored, so closing an already broken socket does not throw.
  void close() {
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    m_stream.socket().close(ec);
  }

  beast::tcp_stream m_stream;
  beast::flat_buffer m_buffer;
  http::request<http::string_body> m_request;
  http::response<http::string_body> m_response;
};

void accept(net::io_context& ioc, tcp::acceptor& acceptor) {
  // Each accepted socket is bound to its own strand, so one session's handlers never run at the
  // same time on two pool threads. The lambda captures `ioc` and `acceptor` by reference; both
  // live in main for as long as the io_context runs. Accepting is re-armed after every completion,
  // failed ones included.
  acceptor.async_accept(net::make_strand(ioc), [&](beast::error_code ec, tcp::socket socket) {
    if (!ec)
      std::make_shared<Session>(std::move(socket))->run();
    accept(ioc, acceptor);
  });
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: minimal_beast_server PORT\n";
    return 2;
  }
  net::io_context ioc;
  // Listens on loopback only; std::atoi returns 0 for text that is not a number, which asks for
  // port 0.
  tcp::acceptor acceptor(net::make_strand(ioc), {net::ip::make_address("127.0.0.1"),
                                                 static_cast<unsigned short>(std::atoi(argv[1]))});
  acceptor.listen(net::socket_base::max_listen_connections);
  accept(ioc, acceptor);
  // hardware_concurrency may return 0, hence the floor of 1. The main thread is one of the
  // runners, so the loop starts at 1.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i)
    pool.emplace_back([&] { ioc.run(); });
  // Does not return while the accept chain keeps re-arming itself.
  ioc.run();
  for (auto& t : pool)
    t.join();
}
