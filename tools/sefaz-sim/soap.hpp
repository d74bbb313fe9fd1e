#pragma once
// SOAP 1.2 envelopes: reading a request (header cUF / versaoDados, the body
// wrapper and the fiscal payload) and writing answers and faults.

#include "xml_util.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sim {

inline constexpr const char* k_soap12_ns = "http://www.w3.org/2003/05/soap-envelope";

// A request that is not a SOAP 1.2 envelope with a body; answered with a fault.
struct SoapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SoapRequest {
  XmlDocPtr envelope;
  bool has_header = false;        // the model's CabecMsg element was present
  std::string header_cUF;         // "" when absent
  std::string header_versaoDados; // "" when absent
  std::string body_element;       // local name of the Body's child (cteDadosMsg ...)
  std::string body_namespace;     // its namespace (the WSDL namespace of the service)
  xmlNode* body_wrapper = nullptr; // that element (its text is a compressed message)
  xmlNode* payload = nullptr;     // the fiscal message inside the wrapper, or nullptr
};

// Parses `text` as a SOAP 1.2 envelope. `header_element` names the header
// element of the model ("cteCabecMsg"; "" when the service has none).
// Throws XmlParseError for text that is not XML, SoapError for XML that is
// not a SOAP 1.2 envelope with a body.
SoapRequest parse_soap_request(std::string_view text, const std::string& header_element);

// The answer envelope: optional header element (with cUF and versaoDados)
// and the result element holding `payload`, both in `wsdl_namespace`.
std::string soap_answer(const std::string& header_element, const std::string& cUF, const std::string& versao,
                        const std::string& result_element, const std::string& wsdl_namespace,
                        const std::string& payload);

// What is wrong with the Content-Type of a SOAP 1.2 request (RFC 3902): the
// media type application/soap+xml, parameters "name=value" each named at
// most once, a charset that is utf-8 and an action that is a quoted URI; ""
// when nothing is.
std::string content_type_problem(std::string_view content_type);

// A SOAP 1.2 fault with code soap:Sender or soap:Receiver and `reason`.
std::string soap_fault(bool sender, const std::string& reason);

} // namespace sim
