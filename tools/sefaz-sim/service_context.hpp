#pragma once
// Internal pieces shared by the simulator's service files: the service table
// row, the request being answered and small answer helpers.

#include "access_key.hpp"
#include "simulator.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace sim {

// submission_os and submission_sync are the synchronous receptions (one
// document, answered with its protocol); submission_sync takes its message
// as GZip + Base64 text instead of XML.
enum class ServiceKind { status, situation, registry, submission, submission_os, submission_sync, receipt, event, voiding, open_manifests };

struct Simulator::ServiceRow {
  std::string_view path;
  Model model;
  ServiceKind kind;
  std::string_view wsdl;    // WSDL namespace of the service (compared ignoring case)
  std::string_view header;  // SOAP header element the request must carry; "" for none
  std::string_view body;    // element of the SOAP Body that wraps the message
  std::string_view result;  // element of the answer that wraps the result
  std::string_view root;    // root element of the request message
  std::string_view schema;  // schema file stem; the request's versao and ".xsd" complete it
  std::string_view version; // version answered when the request gives none
};

struct Simulator::Context {
  explicit Context(const ServiceRow& s) : service(s) {}
  const ServiceRow& service;
  XmlDocPtr doc;          // the request message as a standalone document
  xmlNode* root = nullptr;
  std::string versao;     // versao attribute of the request message
  std::string tpAmb = "2";
  std::string cUF = "35"; // state that answers (header cUF, else the request's)
  std::string client_cnpj; // CNPJ of the client certificate, "" when it names none
  std::string section;     // section of the address tables the request was sent to ("" unknown)
  bool contingency = false; // that section is a contingency server (SVC-RS, SVC-SP)
};

inline constexpr const char* k_ns_cte = "http://www.portalfiscal.inf.br/cte";
inline constexpr const char* k_ns_mdfe = "http://www.portalfiscal.inf.br/mdfe";
inline constexpr const char* k_ns_nfe = "http://www.portalfiscal.inf.br/nfe";

// Layout namespace of a model.
const char* layout_ns(Model model);
// verAplic of every answer.
std::string ver_aplic();
// `errors` on one line, cut to fit an xMotivo after `prefix`.
std::string reason_with_detail(std::string_view prefix, const std::string& errors);
// cStat and xMotivo for an access-key fault of a request of `model`.
std::pair<int, std::string_view> key_rejection(Model model, KeyFault fault);
// "<root versao=".." xmlns="..">"
std::string open_root(std::string_view root, const std::string& versao, Model model);
// Digits of `s` padded on the left with zeros to `width`.
std::string pad_digits(const std::string& s, size_t width);

// The CNPJ or CPF of the service taker of a CT-e's info element (infCte):
// the party toma3 names, toma4, or the CT-e OS's toma; "" when none.
std::string taker_of(xmlNode* info);

// A rejection of the simulator's rules: cStat 0 when the request passes.
struct Verdict {
  int cStat = 0;
  std::string xMotivo;
};

// The rules of one CT-e 4.00 event type (manual 4.00, item 6) that need the
// registered CT-e `doc`: protocols named by the detail, the registered events
// a cancellation refers to or is barred by, delivery dates.
Verdict cte400_event_rules(const std::string& code, xmlNode* detail, const DocumentRecord& doc);

} // namespace sim
