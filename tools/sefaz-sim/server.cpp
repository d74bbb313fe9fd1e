/*
 * Accepts TLS connections on loopback in a blocking loop and gives each one to a detached thread,
 * capping how many run at once with a shared atomic counter that serve increments and each
 * connection's Slot guard decrements. A connection performs the handshake and reads the client
 * certificate's CNPJ once. It then reads HTTP requests in a keep-alive loop, answers a POST with a
 * bad Content-Type itself, and passes the rest to Simulator::handle. The HttpAnswer that comes
 * back is delayed, dropped or written. Log lines from every thread are serialised by one mutex
 * onto standard error.
 */
#include "server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/version.hpp>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <thread>

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Reset before the handshake, before each read and before each write, so a keep-alive connection
// left idle for 60 seconds is closed.
constexpr auto k_io_timeout = std::chrono::seconds(60);
// A body over 4 MiB makes the read fail; the connection logs "read failed" and closes without an
// answer.
constexpr std::size_t k_body_limit = 4 * 1024 * 1024;
constexpr int k_max_connections = 256;

std::atomic<int> g_connections{0};
std::atomic<long> g_handshakes{0};
std::mutex g_log_mutex;

void log_line(const std::string& line) {
  std::lock_guard lock(g_log_mutex);
  std::cerr << line << std::endl;
}

// CNPJ of a certificate: the SAN other-name 2.16.76.1.3.3, else the 14 digits
// after the last ':' of the subject CN (ICP-Brasil "NAME:CNPJ"); "" when none.
std::string certificate_cnpj(X509* cert) {
  using Names = std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)>;
  Names names{static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)),
              &GENERAL_NAMES_free};
  // names is null when the certificate has no SAN extension; the loop then does not run and the CN
  // fallback is used. The first matching other-name with a string type wins.
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    if (name->type != GEN_OTHERNAME) continue;
    char oid[64];
    OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
    const ASN1_TYPE* value = name->d.otherName->value;
    // The last argument 1 of OBJ_obj2txt gives the dotted numeric form, which is what is compared
    // here.
    if (std::string(oid) != "2.16.76.1.3.3" || !value) continue;
    if (value->type == V_ASN1_OCTET_STRING || value->type == V_ASN1_UTF8STRING ||
        value->type == V_ASN1_PRINTABLESTRING || value->type == V_ASN1_IA5STRING) {
      const ASN1_STRING* s = value->value.asn1_string;
      return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s)));
    }
  }
  char cn[256] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn) > 0) {
    const std::string text = cn;
    const auto colon = text.rfind(':');
    // Example: a CN "ACME:12345678000199" yields the 14 characters after the last colon; whether
    // they are digits is not checked. A CN without a colon, or with any other tail length, gives
    // "".
    if (colon != std::string::npos && text.size() - colon - 1 == 14) return text.substr(colon + 1);
  }
  return {};
}

std::string peer_subject(SSL* ssl) {
  X509* cert = SSL_get0_peer_certificate(ssl);
  // "-" stands in the log lines for a connection without a peer certificate.
  if (!cert) return "-";
  char buf[512];
  X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
  return buf;
}

void serve_connection(Simulator& simulator, tcp::socket socket, ssl::context& ctx);

// Thread entry point of one connection: logs what escapes and frees its slot.
void session(Simulator& simulator, tcp::socket socket, ssl::context& ctx) {
  try {
    serve_connection(simulator, std::move(socket), ctx);
  } catch (const std::exception& e) {
    log_line(std::string("connection failed: ") + e.what());
  }
}

void serve_connection(Simulator& simulator, tcp::socket socket, ssl::context& ctx) {
  struct Slot {
    // Gives back the slot that serve counted for this connection on every way out, early returns
    // and exceptions included.
    ~Slot() { --g_connections; }
  } slot;
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), ctx);
  beast::error_code ec;
  beast::get_lowest_layer(stream).expires_after(k_io_timeout);
  stream.handshake(ssl::stream_base::server, ec);
  if (ec) {
    log_line("TLS handshake refused: " + ec.message());
    return;
  }
  // One line per handshake, so that load runs can count them.
  log_line(std::string("TLS handshake ") + std::to_string(++g_handshakes) + ": " +
           (SSL_session_reused(stream.native_handle()) ? "resumed session, " : "new session, ") +
           SSL_get_version(stream.native_handle()));
  const std::string subject = peer_subject(stream.native_handle());
  // The get0 form does not add a reference, so the certificate is not freed here.
  X509* peer = SSL_get0_peer_certificate(stream.native_handle());
  const std::string client_cnpj = peer ? certificate_cnpj(peer) : std::string();
  beast::flat_buffer buffer;
  for (;;) {
    // A beast parser handles one message, so each request gets a new one; buffer lives across
    // requests so bytes already read for the next pipelined request are kept.
    http::request_parser<http::string_body> parser;
    parser.body_limit(k_body_limit);
    beast::get_lowest_layer(stream).expires_after(k_io_timeout);
    http::read(stream, buffer, parser, ec);
    // A client closing the connection, cleanly or by a truncated TLS stream, ends the loop without
    // a log line.
    if (ec == http::error::end_of_stream || ec == asio::ssl::error::stream_truncated || ec == asio::error::eof) break;
    if (ec) {
      log_line("read failed: " + ec.message());
      break;
    }
    auto request = parser.release();
    // The authorisers take SOAP 1.2 only: a request whose Content-Type is not
    // a well-formed application/soap+xml never reaches a service.
    const std::string content_problem =
        request.method() == http::verb::post
            ? content_type_problem(std::string(request[http::field::content_type]))
            : std::string();
    HttpAnswer answer;
    if (!content_problem.empty()) {
      answer.status = 415;
      answer.body = soap_fault(true, "Content-Type: " + content_problem);
      answer.note = "fault: Content-Type: " + content_problem;
    } else {
      answer = simulator.handle(std::string(request.method_string()), std::string(request.target()), request.body(),
                                client_cnpj);
    }
    // The path alone: the section named in the query is in the note.
    const std::string target(request.target());
    log_line(std::string(request.method_string()) + " " + target.substr(0, target.find('?')) + " " +
             std::to_string(answer.status) + " " + answer.note + " [" + subject + "]");
    // The sleep blocks only this connection's thread.
    if (answer.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
    if (answer.drop) {
      // Reset the TCP connection: no TLS close, no HTTP answer.
      auto& sock = beast::get_lowest_layer(stream).socket();
      // Linger on with a zero timeout makes close send a TCP reset instead of a normal close;
      // returning here skips the TLS shutdown, and Slot still frees the slot.
      sock.set_option(asio::socket_base::linger(true, 0), ec);
      sock.close(ec);
      return;
    }
    http::response<http::string_body> response{static_cast<http::status>(answer.status), request.version()};
    response.set(http::field::server, "sefaz-sim");
    response.set(http::field::content_type, answer.content_type);
    // Keep-alive mirrors the request, so a request asking to close ends the loop right after its
    // answer is written.
    response.keep_alive(request.keep_alive());
    response.body() = answer.body;
    response.prepare_payload();
    beast::get_lowest_layer(stream).expires_after(k_io_timeout);
    http::write(stream, response, ec);
    if (ec || !response.keep_alive()) break;
  }
  // Shutdown errors land in ec and are ignored: the peer may already have gone.
  stream.shutdown(ec);
}

} // namespace

void serve(Simulator& simulator, unsigned short port, const TlsFiles& tls) {
  ssl::context ctx(ssl::context::tls_server);
  // With SSLv2, SSLv3, TLS 1.0 and TLS 1.1 disabled, only TLS 1.2 and later are offered.
  ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                  ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  try {
    ctx.use_certificate_chain_file(tls.cert.string());
    ctx.use_private_key_file(tls.key.string(), ssl::context::pem);
    ctx.load_verify_file(tls.ca.string());
  } catch (const boost::system::system_error& e) {
    // Boost's system_error is rethrown as std::runtime_error naming the TLS files.
    throw std::runtime_error(std::string("TLS files: ") + e.what());
  }
  // The authorisers require mutual authentication: no client certificate, no session.
  ctx.set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert);
  // A client may resume its session, as with the authorisers' servers: with
  // client certificates OpenSSL resumes only within a named context (without
  // one it refuses a TLS 1.2 resumption outright).
  static constexpr unsigned char k_contexto[] = "sefaz-sim";
  // sizeof minus one leaves out the string literal's terminating NUL.
  SSL_CTX_set_session_id_context(ctx.native_handle(), k_contexto, sizeof k_contexto - 1);

  asio::io_context io;
  tcp::acceptor acceptor(io);
  // Bound to loopback only, so the server cannot be reached from other hosts.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  // With port 0 the operating system picks the port; printing the bound port lets a parent process
  // read it from the first line.
  std::cout << acceptor.local_endpoint().port() << std::endl;

  for (;;) {
    beast::error_code ec;
    tcp::socket socket(io);
    // Accept errors are logged and the loop goes on; serve never returns normally.
    acceptor.accept(socket, ec);
    if (ec) {
      log_line("accept failed: " + ec.message());
      continue;
    }
    // At the cap the socket is closed before any TLS, so the client sees the connection close with
    // no handshake.
    if (g_connections.load() >= k_max_connections) {
      socket.close(ec);
      continue;
    }
    ++g_connections;
    // simulator and ctx are shared by reference with every thread; ctx lives in this frame, which
    // the endless loop never leaves.
    std::thread(session, std::ref(simulator), std::move(socket), std::ref(ctx)).detach();
  }
}

} // namespace sim
