#pragma once
// Drives build/bin/sefaz-sim for tests: a test PKI made with the openssl CLI,
// the simulator as a child process, HTTPS requests through libcurl, SOAP
// envelopes, signing with the xmlsec1 CLI and schema checks of the answers.

#include "support/test_support.hpp"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace simtest {

// CA, server certificate for 127.0.0.1 and two client certificates: one from
// the CA (ICP-Brasil-like subject "NAME:CNPJ", CNPJ in the SAN other-name
// 2.16.76.1.3.3) and one from an unrelated CA.
struct Pki {
  explicit Pki(const std::filesystem::path& dir);
  std::filesystem::path ca, server_cert, server_key, client_cert, client_key, stranger_cert, stranger_key;
  // The client certificate and key as PKCS#12 without password, as the program reads it.
  std::filesystem::path client_pfx;
};

class SimProcess {
public:
  // Starts sefaz-sim with `extra` options and waits for its port line.
  SimProcess(const Pki& pki, const std::filesystem::path& state, const std::vector<std::string>& extra = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  std::string url(const std::string& path) const;
  int port() const { return m_port; }
  // What it wrote to standard error so far: one line per request answered.
  std::string log() const;
  void stop();

private:
  pid_t m_pid = -1;
  int m_port = 0;
  std::filesystem::path m_log;
};

enum class ClientCert { ca, stranger, none };

struct HttpResult {
  int curl_code = -1; // CURLE_OK is 0
  long status = 0;    // 0 when no HTTP answer came
  std::string body;
};

HttpResult post(const Pki& pki, const std::string& url, const std::string& body, ClientCert cert = ClientCert::ca,
                long timeout_ms = 30000, const std::string& content_type = "application/soap+xml; charset=utf-8");

// The request envelope the program sends: header element (omitted when
// empty) with cUF and versaoDados, body element holding `payload`.
std::string envelope(const std::string& header, const std::string& wsdl, const std::string& cUF,
                     const std::string& body, const std::string& payload, const std::string& versao = "3.00");

// Content of the first element named `name` (any namespace) in `xml`, as
// text; "" when absent.
std::string element_text(const std::string& xml, const std::string& name);
// The first element named `name` with its content, as written in `xml`.
std::string element_xml(const std::string& xml, const std::string& name);
// Whether `xml` (a whole document) validates against the schema at `schema`;
// the errors go to `errors`.
bool validates(const std::string& xml, const std::filesystem::path& schema, std::string* errors = nullptr);

// Signs `xml` (a document whose `element` carries Id and whose Signature
// template follows it) with the Pki client key through xmlsec1.
std::string sign(const Pki& pki, const std::string& xml, const std::string& ns, const std::string& element,
                 const std::string& id);
// An enveloped-signature template referencing `id`, to put after the signed element.
std::string signature_template(const std::string& id);

} // namespace simtest
