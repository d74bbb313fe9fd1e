#include "http/server.hpp"

#include "http/error_text.hpp"
#include "http/messages.hpp"
#include "http/request_metrics.hpp"
#include "http/response.hpp"
#include "http/url.hpp"
#include "http/worker_pool.hpp"
#include "util/text.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <list>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::array k_accepted_methods = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS"};
// How long a browser may keep a preflight's answer.
constexpr const char* k_preflight_max_age = "600";
// How long a connection answered before its request was read whole keeps
// draining what the client still sends, so that closing does not reset the
// connection before the client has read the answer.
constexpr auto k_linger = std::chrono::seconds(2);
// Requests one kept-alive connection may carry; the answer to the last one
// closes it. Between requests a connection waits as long as a new one may
// take to send its headers (TServerLimits::header_timeout).
constexpr std::size_t k_max_requests_per_connection = 100;

bool accepted_method(const std::string& method) {
  for (const char* m : k_accepted_methods)
    if (method == m)
      return true;
  return false;
}

// "Basic" (any case) is the only scheme taken; its credentials are not used.
bool accepted_authorization(std::string_view value) {
  value = util::trim_view(value);
  return util::iequals(value.substr(0, value.find(' ')), "Basic");
}

std::string client_address(const tcp::socket& socket) {
  boost::system::error_code ec;
  auto address = socket.remote_endpoint(ec).address();
  if (ec)
    return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

std::string local_address(const tcp::socket& socket) {
  boost::system::error_code ec;
  auto address = socket.local_endpoint(ec).address();
  if (ec)
    return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

// The path goes into a log line: control characters (decoded escapes) become blanks.
std::string printable(std::string text) {
  for (auto& c : text)
    if (static_cast<unsigned char>(c) < 32)
      c = ' ';
  return text;
}

// Raises the soft descriptor limit to the hard one (at most 1 << 20) and
// returns the limit in force.
std::uint64_t raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1024;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 20);
  if (limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
      limit = raised;
  }
  return std::min<std::uint64_t>(limit.rlim_cur, std::uint64_t{1} << 20);
}

} // namespace

std::size_t DefaultWorkers() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(16 * cores, 32, 256);
}

std::size_t ConnectionBound(std::uint64_t descriptors, std::size_t workers) {
  const std::uint64_t reserve = 64 + 4 * static_cast<std::uint64_t>(workers);
  return descriptors > reserve + 16 ? static_cast<std::size_t>(descriptors - reserve) : 16;
}

class TSession;
using tcp_executor = beast::tcp_stream::executor_type;

struct THTTPServer::Core {
  Core(THttpRequestHandler h, const TServerLimits& l, TAccessPolicy p,
       std::vector<std::string> paths, std::size_t workers, std::size_t queue,
       std::size_t connections)
      : handler(std::move(h)), limits(l), policy(std::move(p)),
        inline_paths(std::move(paths)), max_connections(connections),
        pool(workers, queue) {}

  net::io_context ioc;
  tcp::acceptor acceptor{net::make_strand(ioc)};
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::vector<std::thread> io_threads;
  THttpRequestHandler handler;
  TServerLimits limits;
  TAccessPolicy policy;
  std::vector<std::string> inline_paths;
  std::size_t max_connections;
  TWorkerPool pool;

  std::mutex mutex;
  std::condition_variable sessions_changed;
  std::unordered_map<TSession*, std::weak_ptr<TSession>> sessions;
  // Sessions still reading their request, oldest first: the ones closed to
  // make room when the connection bound is reached.
  std::list<std::weak_ptr<TSession>> reading;
  bool stopping = false;

  void accept(const std::shared_ptr<Core>& self);
  // Serves `socket` when there is room, closing the longest-reading
  // connection at the bound, or closes it when every connection is busy.
  void admit(const std::shared_ptr<Core>& self, tcp::socket socket);
  bool runs_inline(const std::string& path) const {
    return std::find(inline_paths.begin(), inline_paths.end(), path) != inline_paths.end();
  }
};

class TSession : public std::enable_shared_from_this<TSession> {
public:
  TSession(std::shared_ptr<THTTPServer::Core> core, tcp::socket socket)
      : m_core(std::move(core)), m_stream(std::move(socket)) {}

  ~TSession() {
    std::lock_guard lock(m_core->mutex);
    leave_reading_list();
    m_core->sessions.erase(this);
    m_core->sessions_changed.notify_all();
  }

  // Registers the session (the caller holds the core's lock); false when the
  // server stops.
  bool enroll() {
    if (m_core->stopping)
      return false;
    m_core->sessions.emplace(this, weak_from_this());
    m_reading_entry = m_core->reading.insert(m_core->reading.end(), weak_from_this());
    m_in_reading_list = true;
    return true;
  }

  void start() {
    m_info.remote_ip = client_address(m_stream.socket());
    m_local_ip = local_address(m_stream.socket());
    read_request();
  }

  // Reads a request's line and headers; on_header goes on from there.
  void read_request() {
    m_parser.emplace();
    m_parser->header_limit(static_cast<std::uint32_t>(m_core->limits.max_header_bytes));
    m_parser->body_limit(m_core->limits.max_body_bytes);
    // One deadline for the request line and every header, however they trickle in.
    m_stream.expires_after(m_core->limits.header_timeout);
    bhttp::async_read_header(m_stream, m_buffer, *m_parser,
                             beast::bind_front_handler(&TSession::on_header, shared_from_this()));
  }

  tcp_executor executor() { return m_stream.get_executor(); }

  // Closes the connection when its request is still being read (the server
  // stops, or room is needed for a new connection).
  void abort_if_reading() {
    if (m_phase == Phase::reading || m_phase == Phase::lingering)
      close();
  }

  // Leaves the list of reading sessions (the caller holds the core's lock).
  void leave_reading_list() {
    if (!m_in_reading_list)
      return;
    m_core->reading.erase(m_reading_entry);
    m_in_reading_list = false;
  }

  void close() {
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    m_stream.socket().close(ec);
  }

private:
  enum class Phase { reading, handling, writing, lingering };

  void on_header(beast::error_code ec, std::size_t) {
    if (ec)
      return on_read_error(ec);
    auto& req = m_parser->get();
    m_info.method = util::upper_ascii(req.method_string());
    if (!accepted_method(m_info.method))
      return drop(m_info.method);
    const auto auth = req.find(bhttp::field::authorization);
    if (auth != req.end() && !accepted_authorization(auth->value()))
      return drop(messages::k_erro_autorizacao);
    if (m_info.method == "OPTIONS") // only a browser's preflight is answered
      return util::trim_view(req[bhttp::field::origin]).empty() ? drop(m_info.method) : answer_preflight();
    const auto origin = req[bhttp::field::origin];
    const auto verdict = m_core->policy.Check(req[bhttp::field::host], origin,
                                              req[bhttp::field::authorization], m_local_ip);
    if (!origin.empty() && m_core->policy.OriginAllowed(origin))
      m_cors_origin = std::string(util::trim_view(origin));
    if (verdict.status != 0)
      return refuse(verdict);

    m_stream.expires_after(m_core->limits.idle_timeout);
    if (!m_parser->is_done()) {
      if (util::iequals(util::trim_view(req[bhttp::field::expect]), "100-continue"))
        return send_continue();
      return read_body();
    }
    if (m_info.method == "POST" && !m_parser->content_length() && !m_parser->chunked()) {
      // A POST without Content-Length carries its body until the client closes.
      m_until_close = true;
      m_info.body = beast::buffers_to_string(m_buffer.data());
      m_buffer.consume(m_buffer.size());
      return read_until_close();
    }
    dispatch();
  }

  // Reads the body piece by piece: each piece must come within the idle
  // time, however long the whole body takes.
  void read_body() {
    m_stream.expires_after(m_core->limits.idle_timeout);
    bhttp::async_read_some(m_stream, m_buffer, *m_parser,
                           beast::bind_front_handler(&TSession::on_body, shared_from_this()));
  }

  // The client waits for this interim answer before it sends a large body.
  void send_continue() {
    auto interim =
        std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
    bhttp::async_write(m_stream, *interim,
                       [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
                         if (ec)
                           return self->on_read_error(ec);
                         self->read_body();
                       });
  }

  void on_body(beast::error_code ec, std::size_t) {
    if (ec)
      return on_read_error(ec);
    if (!m_parser->is_done())
      return read_body();
    m_info.body = std::move(m_parser->get().body());
    dispatch();
  }

  void read_until_close() {
    if (m_info.body.size() > m_core->limits.max_body_bytes)
      return reply_too_large(bhttp::status::payload_too_large);
    m_stream.expires_after(m_core->limits.idle_timeout);
    m_stream.async_read_some(m_buffer.prepare(64 * 1024),
                             [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                               self->m_buffer.commit(n);
                               self->m_info.body += beast::buffers_to_string(self->m_buffer.data());
                               self->m_buffer.consume(self->m_buffer.size());
                               if (ec == net::error::eof)
                                 return self->dispatch();
                               if (ec)
                                 return self->on_read_error(ec);
                               self->read_until_close();
                             });
  }

  void on_read_error(beast::error_code ec) {
    if (ec == bhttp::error::body_limit)
      return reply_too_large(bhttp::status::payload_too_large);
    if (ec == bhttp::error::header_limit)
      return reply_too_large(bhttp::status::request_header_fields_too_large);
    if (ec == net::error::eof || ec == bhttp::error::end_of_stream ||
        ec == net::error::operation_aborted)
      return close();
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category())
      return drop(messages::k_erro_linha_pedido);
    drop(ec.message());
  }

  // Ends the connection without a response.
  void drop(std::string_view why) {
    spdlog::debug(fmt::format(messages::k_erro_conexao, m_info.remote_ip, why));
    close();
  }

  void stop_reading() {
    std::lock_guard lock(m_core->mutex);
    leave_reading_list();
  }

  void collect_request() {
    SplitTarget(m_parser->get().target(), m_info.path, m_info.query_params);
    m_info.target = std::string(m_parser->get().target());
  }

  void dispatch() {
    stop_reading();
    m_phase = Phase::handling;
    m_stream.expires_never();
    collect_request();
    for (const auto& field : m_parser->get())
      m_info.raw_headers.push_back(std::string(field.name_string()) + ": " +
                                   std::string(field.value()));
    if (m_core->runs_inline(m_info.path)) {
      run_handler();
      return write();
    }
    if (!m_core->pool.Submit([self = shared_from_this()] { self->handle(); }))
      reply_busy();
  }

  // On a pool thread: runs the handler and prepares the answer.
  void handle() {
    run_handler();
    net::post(m_stream.get_executor(), [self = shared_from_this()] { self->write(); });
  }

  void run_handler() {
    THttpResponseInfo out;
    try {
      m_core->handler(m_info, out);
    } catch (const std::exception& e) {
      failure_answer(out, e.what());
    } catch (...) {
      failure_answer(out, messages::k_erro_desconhecido);
    }
    prepare(out);
  }

  static void failure_answer(THttpResponseInfo& out, std::string_view text) {
    out.status = 500;
    out.content_type = std::string(k_text_plain);
    out.content_stream.reset();
    out.content_text = hide_server_paths(text);
  }

  // An answer made here, without the handler: logged like the handler's.
  void reply_here(int status, std::string text, bool body_unread) {
    THttpResponseInfo out;
    out.status = status;
    out.content_type = std::string(k_text_plain);
    out.content_text = std::move(text);
    if (status == 503)
      out.SetCustomHeader("Retry-After", std::to_string(k_retry_after_seconds));
    if (status == 401)
      out.SetCustomHeader("WWW-Authenticate", std::string(messages::k_www_authenticate));
    m_linger = body_unread;
    prepare(out);
    write();
  }

  void reply_busy() {
    spdlog::info(fmt::format(messages::k_linha_acesso, m_info.remote_ip, m_info.method,
                             printable(m_info.path), 503));
    RecordRequest("-", 503, -1);
    reply_here(503, std::string(messages::k_servidor_ocupado), false);
  }

  void refuse(const TAccessPolicy::TVerdict& verdict) {
    stop_reading();
    m_phase = Phase::handling;
    collect_request();
    spdlog::info(fmt::format(messages::k_linha_acesso, m_info.remote_ip, m_info.method,
                             printable(m_info.path), verdict.status));
    RecordRequest("-", verdict.status, -1);
    reply_here(verdict.status, std::string(verdict.text), !m_parser->is_done());
  }

  // A browser asks, before a request of an allowed page with our X- headers
  // or a credential, whether it may send it: the methods we take, the
  // headers it named (when they are plain header names), for ten minutes.
  // Pages of other origins are refused as their requests would be.
  void answer_preflight() {
    auto& req = m_parser->get();
    const auto origin = req[bhttp::field::origin];
    const auto verdict = m_core->policy.CheckPreflight(req[bhttp::field::host], origin, m_local_ip);
    if (verdict.status != 0)
      return refuse(verdict);
    m_cors_origin = std::string(util::trim_view(origin));
    stop_reading();
    m_phase = Phase::handling;
    collect_request();
    spdlog::info(fmt::format(messages::k_linha_acesso, m_info.remote_ip, m_info.method,
                             printable(m_info.path), 204));
    RecordRequest("-", 204, -1);
    THttpResponseInfo out;
    out.status = 204;
    out.SetCustomHeader("Access-Control-Allow-Methods", "GET, POST");
    const std::string pedidos(util::trim_view(req["Access-Control-Request-Headers"]));
    const bool nomes = std::all_of(pedidos.begin(), pedidos.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ',' || c == ' ';
    });
    if (!pedidos.empty() && nomes)
      out.SetCustomHeader("Access-Control-Allow-Headers", pedidos);
    out.SetCustomHeader("Access-Control-Max-Age", k_preflight_max_age);
    m_linger = !m_parser->is_done();
    prepare(out);
    write();
  }

  void reply_too_large(bhttp::status status) {
    const bool body = status == bhttp::status::payload_too_large;
    stop_reading();
    reply_here(static_cast<int>(status),
               body ? fmt::format(messages::k_corpo_muito_grande, m_core->limits.max_body_bytes)
                    : fmt::format(messages::k_cabecalho_muito_grande,
                                  m_core->limits.max_header_bytes),
               true);
  }

  void prepare(THttpResponseInfo& out) {
    m_response.version(11);
    m_response.result(static_cast<unsigned>(out.status));
    m_response.set(bhttp::field::server, messages::k_server_software);
    if (!out.content_type.empty())
      m_response.set(bhttp::field::content_type, out.content_type);
    for (const auto& [name, value] : out.custom_headers)
      m_response.set(name, value);
    if (!m_cors_origin.empty()) {
      m_response.set(bhttp::field::access_control_allow_origin, m_cors_origin);
      m_response.set(bhttp::field::vary, "Origin");
    }
    m_keep_alive = may_keep_alive();
    m_response.set(bhttp::field::connection, m_keep_alive ? "keep-alive" : "close");
    std::string body;
    if (out.content_text) {
      body = std::move(*out.content_text);
    } else if (out.content_stream) {
      out.content_stream->seekg(0);
      std::ostringstream copy;
      copy << out.content_stream->rdbuf();
      body = std::move(copy).str();
    }
    m_response.set(bhttp::field::content_length, std::to_string(body.size()));
    if (m_info.method != "HEAD")
      m_response.body() = std::move(body);
  }

  // The connection stays open for another request when the client asked for
  // it (HTTP/1.1 without "Connection: close") and its request was read whole.
  bool may_keep_alive() {
    if (m_linger || m_until_close || !m_parser || !m_parser->is_done() || m_parser->get().version() != 11 ||
        !m_parser->get().keep_alive() || m_served + 1 >= k_max_requests_per_connection)
      return false;
    std::lock_guard lock(m_core->mutex);
    return !m_core->stopping;
  }

  // After a kept-alive answer: the next request of the same connection, read
  // as the first one was (what the client already sent stays in the buffer).
  void next_request() {
    {
      std::lock_guard lock(m_core->mutex);
      if (m_core->stopping)
        return close();
      m_reading_entry = m_core->reading.insert(m_core->reading.end(), weak_from_this());
      m_in_reading_list = true;
    }
    ++m_served;
    m_phase = Phase::reading;
    m_serializer.reset();
    m_response = {};
    std::string remote_ip = std::move(m_info.remote_ip);
    m_info = THttpRequestInfo{};
    m_info.remote_ip = std::move(remote_ip);
    m_cors_origin.clear();
    m_keep_alive = false;
    read_request();
  }

  void write() {
    m_phase = Phase::writing;
    m_serializer.emplace(m_response);
    write_some();
  }

  // Writes the answer piece by piece: the client must take each piece within
  // the idle time, however long the whole answer takes.
  void write_some() {
    m_stream.expires_after(m_core->limits.idle_timeout);
    bhttp::async_write_some(m_stream, *m_serializer,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec)
                                return self->close();
                              if (!self->m_serializer->is_done())
                                return self->write_some();
                              if (self->m_keep_alive)
                                return self->next_request();
                              if (!self->m_linger)
                                return self->close();
                              self->linger();
                            });
  }

  void linger() {
    m_phase = Phase::lingering;
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    m_stream.expires_after(k_linger);
    drain();
  }

  void drain() {
    m_buffer.consume(m_buffer.size());
    m_stream.async_read_some(m_buffer.prepare(64 * 1024),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec)
                                 return self->close();
                               self->drain();
                             });
  }

  std::shared_ptr<THTTPServer::Core> m_core;
  beast::tcp_stream m_stream;
  beast::flat_buffer m_buffer;
  std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
  THttpRequestInfo m_info;
  std::string m_local_ip;
  std::string m_cors_origin; // the request's Origin when allowed
  bhttp::response<bhttp::string_body> m_response;
  std::optional<bhttp::response_serializer<bhttp::string_body>> m_serializer;
  Phase m_phase = Phase::reading;
  bool m_linger = false;
  bool m_until_close = false; // the body ends where the client closes its side
  bool m_keep_alive = false;  // the answer being written leaves the connection open
  std::size_t m_served = 0;   // requests answered before this one on the connection
  std::list<std::weak_ptr<TSession>>::iterator m_reading_entry;
  bool m_in_reading_list = false;
};

void THTTPServer::Core::admit(const std::shared_ptr<Core>& self, tcp::socket socket) {
  auto session = std::make_shared<TSession>(self, std::move(socket));
  std::shared_ptr<TSession> evicted;
  {
    std::lock_guard lock(mutex);
    if (sessions.size() >= max_connections) {
      // Room for the newcomer: the connection that has been reading longest
      // (a client trickling its request in) goes. It leaves the list now, so
      // the next newcomer picks another one.
      while (!reading.empty() && !evicted) {
        evicted = reading.front().lock();
        if (evicted)
          evicted->leave_reading_list();
        else
          reading.pop_front();
      }
      if (!evicted) {
        session->close();
        return;
      }
    }
    if (!session->enroll())
      return session->close();
  }
  if (evicted) {
    auto executor = evicted->executor();
    net::post(executor, [evicted = std::move(evicted)] { evicted->abort_if_reading(); });
  }
  net::dispatch(session->executor(), [session] { session->start(); });
}

void THTTPServer::Core::accept(const std::shared_ptr<Core>& self) {
  acceptor.async_accept(net::make_strand(ioc), [self](beast::error_code ec, tcp::socket socket) {
    if (!self->acceptor.is_open())
      return;
    if (!ec) {
      self->admit(self, std::move(socket));
      return self->accept(self);
    }
    if (ec == net::error::operation_aborted)
      return;
    // Out of descriptors and the like: report, breathe, and go on accepting.
    spdlog::error(fmt::format(messages::k_erro_accept, ec.message()));
    auto timer = std::make_shared<net::steady_timer>(self->acceptor.get_executor(),
                                                     std::chrono::milliseconds(100));
    timer->async_wait([self, timer](beast::error_code) {
      if (self->acceptor.is_open())
        self->accept(self);
    });
  });
}

THTTPServer::THTTPServer(THttpRequestHandler handler, TServerLimits limits)
    : m_handler(std::move(handler)), m_limits(limits) {}

THTTPServer::~THTTPServer() {
  if (!m_core)
    return;
  try {
    Deactivate(std::chrono::milliseconds(0));
  } catch (const std::exception&) {
    // Requests cut short by the stop; nothing more to do here.
  }
}

void THTTPServer::Activate() {
  if (m_core)
    return;
  const std::size_t workers = m_limits.workers ? m_limits.workers : DefaultWorkers();
  const std::size_t queue = m_limits.queue ? m_limits.queue : 4 * workers;
  std::size_t connections = ConnectionBound(raise_descriptor_limit(), workers);
  if (m_limits.max_connections)
    connections = std::min(connections, m_limits.max_connections);
  auto core = std::make_shared<Core>(m_handler, m_limits, m_policy, m_inline_paths, workers, queue,
                                     connections);
  const tcp::endpoint endpoint(net::ip::make_address(m_bind_address), m_port);
  core->acceptor.open(endpoint.protocol());
  core->acceptor.set_option(net::socket_base::reuse_address(true));
  core->acceptor.bind(endpoint);
  core->acceptor.listen(net::socket_base::max_listen_connections);
  m_port = core->acceptor.local_endpoint().port();
  spdlog::debug(fmt::format(messages::k_limites_servidor, workers, queue, connections));
  core->work.emplace(core->ioc.get_executor());
  core->accept(core);
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  try {
    for (unsigned i = 0; i < threads; ++i)
      core->io_threads.emplace_back([ioc = &core->ioc] { ioc->run(); });
  } catch (...) {
    // The threads already running are stopped and joined before the failure leaves.
    core->ioc.stop();
    for (auto& t : core->io_threads)
      t.join();
    throw;
  }
  m_core = std::move(core);
}

void THTTPServer::Deactivate(std::chrono::milliseconds grace) {
  if (!m_core)
    return;
  auto core = std::move(m_core);
  net::dispatch(core->acceptor.get_executor(), [core] {
    beast::error_code ec;
    core->acceptor.close(ec);
  });
  std::vector<std::shared_ptr<TSession>> open;
  {
    std::lock_guard lock(core->mutex);
    core->stopping = true;
    for (auto& [_, weak] : core->sessions)
      if (auto s = weak.lock())
        open.push_back(std::move(s));
  }
  for (auto& s : open) {
    auto executor = s->executor();
    net::post(executor, [s = std::move(s)] { s->abort_if_reading(); });
  }
  open.clear();
  bool drained;
  {
    std::unique_lock lock(core->mutex);
    drained = core->sessions_changed.wait_for(lock, grace, [&] { return core->sessions.empty(); });
  }
  // Drained: the io threads finish what is left (the aborted accept) and return.
  // Otherwise they are stopped, and busy handlers find the loop gone.
  core->work.reset();
  if (!drained)
    core->ioc.stop();
  for (auto& t : core->io_threads)
    t.join();
  core->io_threads.clear();
  // Handlers still running finish what they write (a document, a protocol)
  // before the process goes on to exit.
  core->pool.Stop();
  if (!drained)
    throw std::runtime_error(std::string(messages::k_terminate_timeout));
}

} // namespace http
