/*
 * Builds and reads SOAP 1.2 envelopes. parse_soap_request parses the text, requires a SOAP 1.2
 * Envelope root, reads the model's header values and walks from the Body's first child through any
 * wrapper elements to the fiscal payload. soap_answer and soap_fault build their replies by string
 * concatenation around one shared envelope prologue, so every reply declares the same prefixes.
 * content_type_problem checks a request's Content-Type header on its own and returns a description
 * of the first problem it finds, or an empty string.
 */
#include "soap.hpp"

#include <cctype>
#include <set>
#include <vector>

namespace sim {

namespace {

// The opening shared by every envelope written here. soap_answer and soap_fault depend on the soap
// prefix declared here for their soap:Header, soap:Body and soap:Fault elements.
constexpr const char* k_envelope_open =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
constexpr const char* k_envelope_close = "</soap:Envelope>";

// The request wrappers that may stand between the Body's element and the
// fiscal message (registry queries for MT wrap nfeDadosMsg once more).
bool is_wrapper(const std::string& name) { return name == "nfeDadosMsg" || name == "consultaCadastro"; }

} // namespace

SoapRequest parse_soap_request(std::string_view text, const std::string& header_element) {
  SoapRequest request;
  // parse_xml throws on text that is not XML, so the checks below only ever see a parsed document.
  request.envelope = parse_xml(text);
  xmlNode* root = xmlDocGetRootElement(request.envelope.get());
  if (local_name(root) != "Envelope" || namespace_of(root) != k_soap12_ns)
    throw SoapError("root element is not a SOAP 1.2 Envelope");
  xmlNode* body = nullptr;
  // Each child in the SOAP namespace is examined, and a later Body replaces an earlier one. Header
  // values are read only when the caller names a header element, so has_header stays false for
  // services without one.
  for (xmlNode* part : element_children(root)) {
    if (namespace_of(part) != k_soap12_ns) continue;
    if (local_name(part) == "Body") body = part;
    if (local_name(part) == "Header" && !header_element.empty()) {
      // A Header that lacks the named element leaves has_header false and both strings empty.
      if (xmlNode* cabec = child(part, header_element)) {
        request.has_header = true;
        request.header_cUF = child_text(cabec, "cUF");
        request.header_versaoDados = child_text(cabec, "versaoDados");
      }
    }
  }
  if (!body) throw SoapError("SOAP Body missing");
  const auto wrappers = element_children(body);
  // A Body with no element child is still returned. body_element stays empty, and body_wrapper and
  // payload stay null, for the caller to reject.
  if (wrappers.empty()) return request;
  request.body_element = local_name(wrappers.front());
  request.body_namespace = namespace_of(wrappers.front());
  request.body_wrapper = wrappers.front();
  xmlNode* payload = wrappers.front();
  // Always steps into the first wrapper once, then keeps descending while the element reached is
  // another wrapper outside the NF-e namespace. Body/consultaCadastro/nfeDadosMsg/ConsCad stops at
  // ConsCad, while Body/cteDadosMsg/enviCTe stops at enviCTe after one step. An empty element
  // yields a null payload.
  do {
    const auto inner = element_children(payload);
    payload = inner.empty() ? nullptr : inner.front();
  } while (payload && is_wrapper(local_name(payload)) && namespace_of(payload) != "http://www.portalfiscal.inf.br/nfe");
  request.payload = payload;
  return request;
}

// Both the header element and the result element take the WSDL namespace as their default xmlns.
// The element names and the payload are spliced in unescaped, so payload must already be
// well-formed XML.
std::string soap_answer(const std::string& header_element, const std::string& cUF, const std::string& versao,
                        const std::string& result_element, const std::string& wsdl_namespace,
                        const std::string& payload) {
  std::string out = k_envelope_open;
  const std::string ns = " xmlns=\"" + escape(wsdl_namespace) + "\"";
  if (!header_element.empty()) {
    out += "<soap:Header><" + header_element + ns + ">" + el("cUF", cUF) + el("versaoDados", versao) + "</" +
           header_element + "></soap:Header>";
  }
  out += "<soap:Body><" + result_element + ns + ">" + payload + "</" + result_element + "></soap:Body>";
  out += k_envelope_close;
  return out;
}

std::string soap_fault(bool sender, const std::string& reason) {
  std::string out = k_envelope_open;
  out += "<soap:Body><soap:Fault><soap:Code><soap:Value>";
  // sender chooses between the SOAP codes soap:Sender and soap:Receiver. Only the reason text
  // passes through escape.
  out += sender ? "soap:Sender" : "soap:Receiver";
  out += "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + escape(reason) +
         "</soap:Text></soap:Reason></soap:Fault></soap:Body>";
  out += k_envelope_close;
  return out;
}

namespace {
// Trims spaces and tabs at both ends only and lowercases byte by byte, so media types, parameter
// names and values compare case-insensitively.
std::string lower_trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
} // namespace

std::string content_type_problem(std::string_view content_type) {
  std::vector<std::string_view> parts;
  // Splits on every ';' and keeps empty pieces. There is always at least one part, so parts[0]
  // exists even for an empty header. For example, 'application/soap+xml; charset=utf-8;
  // action="urn:x"' yields three parts.
  for (size_t start = 0;;) {
    const size_t semi = content_type.find(';', start);
    // When no ';' remains, a length of npos takes the rest of the string.
    parts.push_back(content_type.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  if (lower_trimmed(parts[0]) != "application/soap+xml")
    return "media type is not application/soap+xml: " + std::string(content_type);
  std::set<std::string> seen;
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    // A trailing ';' leaves an empty last part with no '=', and that part is reported here.
    if (eq == std::string_view::npos) return "parameter without value: " + std::string(parts[i]);
    const std::string name = lower_trimmed(parts[i].substr(0, eq));
    const std::string value = lower_trimmed(parts[i].substr(eq + 1));
    // Names are lowercased before the set insert, so 'Charset' followed by 'charset' counts as a
    // repeat.
    if (!seen.insert(name).second) return "parameter " + name + " given twice: " + std::string(content_type);
    // utf-8 is accepted bare or double-quoted, in any letter case.
    if (name == "charset" && value != "utf-8" && value != "\"utf-8\"")
      return "charset is not utf-8: " + value;
    // Only the surrounding double quotes are checked; the text between them is not examined.
    if (name == "action" && (value.size() < 2 || value.front() != '"' || value.back() != '"'))
      return "action is not a quoted URI: " + value;
  }
  return {};
}

} // namespace sim
