/*
 * Builds the harness that tests drive the sefaz-sim binary with. Pki runs one openssl shell script
 * that writes a CA, a server certificate, two client certificates and a PKCS#12 bundle into a
 * directory. SimProcess forks and execs the simulator with those files, reads the bound port from
 * the first line of its standard output, and sends its standard error to a log beside the state
 * path. post sends HTTPS requests through libcurl with the chosen client certificate. The XML
 * helpers parse with libxml2 into self-freeing documents and find, extract or validate elements.
 * sign runs xmlsec1 on a document in a temporary directory.
 */
#include "tools/sefaz_sim/sim_fixture.hpp"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace simtest {

namespace {

// Runs `script` through /bin/sh -c in `cwd` and throws with the script and its standard error when
// the exit code is non-zero; scripts that start with `set -e` therefore fail at their first
// failing step.
void sh(const std::string& script, const fs::path& cwd) {
  const auto r = test::run_process("/bin/sh", {"-c", script}, cwd);
  if (r.exit_code != 0) throw std::runtime_error("command failed: " + script + "\n" + r.err);
}

// Deleter that hands the pointer to the C free function given as template argument, so unique_ptr
// can own libxml2 and libcurl objects; each use below names the free function that matches its
// allocator.
template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
using Doc = std::unique_ptr<xmlDoc, FreeWith<xmlFreeDoc>>;

// Parses from memory with network access off and libxml2's error and warning printing suppressed;
// text that is not well-formed gives an empty Doc, which every caller here checks. The size is
// cast to int, so the input must stay below INT_MAX bytes.
Doc parse(const std::string& xml) {
  return Doc{xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.xml", "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
}

// Depth-first pre-order search over `node` and its following siblings, comparing each element's
// local name only, so the namespace is ignored; an element is tested before its children. For
// example, in <a><b><c/></b><c/></a>, find(a, "c") returns the c inside b.
xmlNode* find(xmlNode* node, const std::string& name) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) return node;
    if (xmlNode* inner = find(node->children, name)) return inner;
  }
  return nullptr;
}

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full byte count, which tells libcurl that the chunk was consumed.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Structured error handler for schema validation: appends each message to the std::string passed
// as user data, so all errors of one validation end up in one string.
void collect_errors(void* out, xmlErrorPtr error) {
  if (error && error->message) static_cast<std::string*>(out)->append(error->message);
}

} // namespace

Pki::Pki(const fs::path& dir) {
  fs::create_directories(dir);
  sh("set -e\n"
     "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj '/C=BR/O=Teste/CN=AC Teste'"
     " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null\n"
     "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=localhost' 2>/dev/null\n"
     "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > server.ext\n"
     "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 30"
     " -extfile server.ext 2>/dev/null\n"
     "openssl req -newkey rsa:2048 -nodes -keyout client.key -out client.csr"
     " -subj '/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:11222333000181' 2>/dev/null\n"
     "printf 'subjectAltName=otherName:2.16.76.1.3.3;OCT:11222333000181\\nextendedKeyUsage=clientAuth\\n' > client.ext\n"
     "openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out client.pem -days 30"
     " -extfile client.ext 2>/dev/null\n"
     "openssl req -x509 -newkey rsa:2048 -nodes -keyout stranger.key -out stranger.pem -days 30"
     " -subj '/C=BR/CN=OUTRA EMPRESA:11444777000161' 2>/dev/null\n"
     "openssl pkcs12 -export -inkey client.key -in client.pem -certfile ca.pem -out client.pfx -passout pass:\n",
     dir);
  // The paths are set only after the script succeeded; sh throws otherwise, so a constructed Pki
  // has every file present.
  ca = dir / "ca.pem";
  server_cert = dir / "server.pem";
  server_key = dir / "server.key";
  client_cert = dir / "client.pem";
  client_key = dir / "client.key";
  stranger_cert = dir / "stranger.pem";
  stranger_key = dir / "stranger.key";
  client_pfx = dir / "client.pfx";
}

// --port 0 lets the simulator choose a free port, which it prints as its first output line;
// `extra` is appended after the fixed options.
SimProcess::SimProcess(const Pki& pki, const fs::path& state, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--port",  "0",
                                   "--cert",  pki.server_cert.string(),
                                   "--key",   pki.server_key.string(),
                                   "--ca",    pki.ca.string(),
                                   "--state", state.string(),
                                   "--schemas", (test::shared_dir() / "schemas").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string program = (test::bin_dir() / "sefaz-sim").string();
  // The log path is the state path with ".log" appended, e.g. /tmp/t/state gives /tmp/t/state.log;
  // log() and the start-failure message both read it.
  m_log = state.string() + ".log";
  const std::string log = m_log.string();
  // out[0] stays with the parent to read the port; out[1] becomes the child's standard output.
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  m_pid = fork();
  if (m_pid < 0) throw std::runtime_error("fork failed");
  // Child only: stdout goes to the pipe and stderr to the log opened for append, then execv
  // replaces the process. If execv returns, _exit(127) ends the child without running the parent's
  // atexit handlers or flushing stream buffers inherited through fork.
  if (m_pid == 0) {
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    // argv[0] is the program path and the remaining pointers point into `args`; they stay valid
    // because the child never leaves this block before execv.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write end so that read returns end-of-file if the child exits without
  // printing; otherwise the loop would wait out the poll timeout.
  close(out[1]);
  // The first line of its standard output is the port it bound.
  std::string line;
  pollfd pfd{out[0], POLLIN, 0};
  // Reads until a newline has arrived; each poll waits up to 20 seconds, and a timeout, error or
  // end-of-file ends the loop with whatever was read.
  while (line.find('\n') == std::string::npos && poll(&pfd, 1, 20000) > 0) {
    char buf[64];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  // atoi stops at the newline, so "45123\n" gives 45123; empty or non-numeric output gives 0,
  // which counts as a failed start: the child is stopped and the exception carries its log.
  m_port = std::atoi(line.c_str());
  if (m_port <= 0) {
    stop();
    throw std::runtime_error("sefaz-sim did not start: " + test::read_file(log));
  }
}

// Ending the child in the destructor ties each simulator's lifetime to its SimProcess's scope.
SimProcess::~SimProcess() { stop(); }

// Reads the whole file on each call, so the result holds everything the child has written to
// stderr up to now.
std::string SimProcess::log() const { return test::read_file(m_log); }

// Sends SIGTERM, then blocks in waitpid until the child has exited and been reaped. m_pid is then
// -1, so a later stop() or the destructor does nothing.
void SimProcess::stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

std::string SimProcess::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

// POSTs `body` with the given Content-Type and verifies the server against the Pki CA.
// ClientCert::ca presents the CA-signed client certificate, stranger the self-signed one, and none
// presents no certificate. Failures are returned, not thrown: curl_code holds the libcurl result,
// and status stays 0 when no HTTP answer came.
HttpResult post(const Pki& pki, const std::string& url, const std::string& body, ClientCert cert, long timeout_ms,
                const std::string& content_type) {
  HttpResult result;
  std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>> curl{curl_easy_init()};
  curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + content_type).c_str());
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, pki.ca.c_str());
  if (cert != ClientCert::none) {
    curl_easy_setopt(curl.get(), CURLOPT_SSLCERT, (cert == ClientCert::ca ? pki.client_cert : pki.stranger_cert).c_str());
    curl_easy_setopt(curl.get(), CURLOPT_SSLKEY, (cert == ClientCert::ca ? pki.client_key : pki.stranger_key).c_str());
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy POSTFIELDS, so `body` must outlive curl_easy_perform, as it does here;
  // the explicit size means the length comes from the string and not from a terminating NUL.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
  result.curl_code = curl_easy_perform(curl.get());
  // status keeps its initial 0 when the transfer ended without a response, which tests read as a
  // dropped answer.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  // The header list is freed only after perform, because libcurl reads it during the transfer.
  curl_slist_free_all(headers);
  return result;
}

// Concatenates strings without escaping, so every argument must already be valid XML text. `wsdl`
// is the default namespace of both the header and body elements. An empty `header` leaves out
// soap12:Header entirely, and `cUF` and `versao` are then not used.
std::string envelope(const std::string& header, const std::string& wsdl, const std::string& cUF,
                     const std::string& body, const std::string& payload, const std::string& versao) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
  if (!header.empty())
    out += "<soap12:Header><" + header + " xmlns=\"" + wsdl + "\"><cUF>" + cUF + "</cUF><versaoDados>" + versao +
           "</versaoDados></" + header + "></soap12:Header>";
  out += "<soap12:Body><" + body + " xmlns=\"" + wsdl + "\">" + payload + "</" + body + "></soap12:Body></soap12:Envelope>";
  return out;
}

// Returns the text of the first matching element including all its descendants
// (xmlNodeGetContent). The result is "" both for input that is not XML and for a missing element,
// so callers cannot tell absence from an empty element.
std::string element_text(const std::string& xml, const std::string& name) {
  Doc doc = parse(xml);
  if (!doc) return {};
  xmlNode* node = find(xmlDocGetRootElement(doc.get()), name);
  if (!node) return {};
  xmlChar* content = xmlNodeGetContent(node);
  std::string out = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return out;
}

// Returns "" for unparseable input or no match; nesting calls such as
// element_text(element_xml(body, "protCTe"), "cStat") limits a search to one subtree.
std::string element_xml(const std::string& xml, const std::string& name) {
  Doc doc = parse(xml);
  if (!doc) return {};
  xmlNode* node = find(xmlDocGetRootElement(doc.get()), name);
  if (!node) return {};
  // Copy into a document of its own so that the namespaces it uses are declared on it.
  Doc alone{xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))};
  // Recursive copy (flag 1) owned by `alone`, so it is freed with that document and does not
  // depend on `doc` after this point.
  xmlDocSetRootElement(alone.get(), xmlDocCopyNode(node, alone.get(), 1));
  std::unique_ptr<xmlBuffer, FreeWith<xmlBufferFree>> buffer{xmlBufferCreate()};
  // Level 0 and format 0 write the element without indentation, and no XML declaration is written
  // because only the node is dumped.
  xmlNodeDump(buffer.get(), alone.get(), xmlDocGetRootElement(alone.get()), 0, 0);
  return reinterpret_cast<const char*>(xmlBufferContent(buffer.get()));
}

// Input that is not XML returns false with "not XML"; a schema that does not compile throws
// instead, so a broken test setup is kept apart from a bad answer. The collected messages are
// copied to `errors` whether validation passed or not.
bool validates(const std::string& xml, const fs::path& schema, std::string* errors) {
  std::string messages;
  Doc doc = parse(xml);
  if (!doc) {
    if (errors) *errors = "not XML";
    return false;
  }
  std::unique_ptr<xmlSchemaParserCtxt, FreeWith<xmlSchemaFreeParserCtxt>> parser{xmlSchemaNewParserCtxt(schema.c_str())};
  std::unique_ptr<xmlSchema, FreeWith<xmlSchemaFree>> compiled{xmlSchemaParse(parser.get())};
  if (!compiled) throw std::runtime_error("schema does not compile: " + schema.string());
  std::unique_ptr<xmlSchemaValidCtxt, FreeWith<xmlSchemaFreeValidCtxt>> ctxt{xmlSchemaNewValidCtxt(compiled.get())};
  xmlSchemaSetValidStructuredErrors(ctxt.get(), collect_errors, &messages);
  // xmlSchemaValidateDoc returns 0 for a valid document, a positive code for validation errors and
  // a negative one for internal errors; only 0 counts as valid.
  const bool ok = xmlSchemaValidateDoc(ctxt.get(), doc.get()) == 0;
  if (errors) *errors = messages;
  return ok;
}

// Empty enveloped-signature skeleton using RSA-SHA1, a SHA-1 digest and inclusive C14N.
// DigestValue, SignatureValue and X509Certificate are left empty for xmlsec1 to fill. The
// reference URI is "#id", so `id` must equal the Id attribute of the signed element.
std::string signature_template(const std::string& id) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"#" + id + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
         "</SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>";
}

// Writes `xml` to a fresh temporary directory and runs xmlsec1 with the client key and
// certificate. It declares the Id attribute of `ns:element` so that xmlsec1 can resolve the
// reference URI. The template must already be inside the document. Throws with xmlsec1's stderr
// when it fails.
std::string sign(const Pki& pki, const std::string& xml, const std::string& ns, const std::string& element,
                 const std::string& /*id*/) {
  test::TempDir dir;
  const auto in = dir.write("in.xml", xml);
  const auto out = dir.path() / "out.xml";
  const auto r = test::run_process("/usr/bin/xmlsec1",
                                   {"--sign", "--privkey-pem", pki.client_key.string() + "," + pki.client_cert.string(),
                                    "--id-attr:Id", ns + ":" + element, "--output", out.string(), in.string()});
  if (r.exit_code != 0) throw std::runtime_error("xmlsec1 --sign failed: " + r.err);
  std::string signed_xml = test::read_file(out);
  // The result is embedded in larger messages, so the XML declaration xmlsec1 writes and the line
  // breaks at both ends are removed, e.g. "<?xml version=\"1.0\"?>\n<CTe>…</CTe>\n" becomes
  // "<CTe>…</CTe>".
  if (signed_xml.rfind("<?xml", 0) == 0) signed_xml.erase(0, signed_xml.find("?>") + 2);
  while (!signed_xml.empty() && (signed_xml.front() == '\n' || signed_xml.front() == '\r')) signed_xml.erase(0, 1);
  while (!signed_xml.empty() && (signed_xml.back() == '\n' || signed_xml.back() == '\r')) signed_xml.pop_back();
  return signed_xml;
}

} // namespace simtest
