/*
 * Answers the simulated web services: a request path picks a row of the service table, and
 * handle() takes it through transport fault profiles, an optional gathering of synchronous
 * receptions, and answer_service(). That function parses the SOAP envelope and builds a Context
 * from the message. It then checks the usage limits, pause counter, header, version and schema,
 * and CT-e 4.00 routing, in that order, before sending the request to the handler of its kind.
 * Every refusal is built by rejection() in the answer form of that kind. handle() then adds
 * latency, lost answers and the ledger entry. seed() loads processed documents and their events
 * into the state under the same state mutex.
 */
#include "simulator.hpp"

#include "messages.hpp"
#include "service_context.hpp"
#include "util/gzip_base64.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

using Row = Simulator::ServiceRow;
using K = ServiceKind;

// One row per web service. The paths are the simulator's own; the demo and the
// tests write them into the replacement address tables.
// clang-format off
const Row k_services[] = {
  {"/cte/CTeStatusServico", Model::cte, K::status,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico", "cteCabecMsg", "cteDadosMsg",
   "cteStatusServicoCTResult", "consStatServCte", "CTe/consStatServCTe_v", "3.00"},
  {"/cte/CTeConsultaProtocolo", Model::cte, K::situation,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteConsulta", "cteCabecMsg", "cteDadosMsg",
   "cteConsultaCTResult", "consSitCTe", "CTe/consSitCTe_v", "3.00"},
  {"/cte/CTeRecepcao", Model::cte, K::submission,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao", "cteCabecMsg", "cteDadosMsg",
   "cteRecepcaoLoteResult", "enviCTe", "CTe/enviCTe_v", "3.00"},
  {"/cte/CTeRecepcaoOS", Model::cte, K::submission_os,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoOS", "cteCabecMsg", "cteDadosMsg",
   "cteRecepcaoOSResult", "CTeOS", "CTe/cteOS_v", "3.00"},
  {"/cte/CTeRetRecepcao", Model::cte, K::receipt,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteRetRecepcao", "cteCabecMsg", "cteDadosMsg",
   "cteRetRecepcaoResult", "consReciCTe", "CTe/consReciCTe_v", "3.00"},
  {"/cte/CTeRecepcaoEvento", Model::cte, K::event,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento", "cteCabecMsg", "cteDadosMsg",
   "cteRecepcaoEventoResult", "eventoCTe", "CTe/eventoCTe_v", "3.00"},
  {"/cte/CTeInutilizacao", Model::cte, K::voiding,
   "http://www.portalfiscal.inf.br/cte/wsdl/CteInutilizacao", "cteCabecMsg", "cteDadosMsg",
   "cteInutilizacaoCTResult", "inutCTe", "CTe/inutCTe_v", "3.00"},
  // CT-e 4.00: plain XML without header for the queries.
  {"/cte/CTeStatusServicoV4", Model::cte, K::status,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4", "", "cteDadosMsg",
   "cteStatusServicoCTResult", "consStatServCTe", "CTe/consStatServCTe_v", "4.00"},
  {"/cte/CTeConsultaV4", Model::cte, K::situation,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4", "", "cteDadosMsg",
   "cteConsultaCTResult", "consSitCTe", "CTe/consSitCTe_v", "4.00"},
  {"/cte/CTeRecepcaoEventoV4", Model::cte, K::event,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4", "", "cteDadosMsg",
   "cteRecepcaoEventoResult", "eventoCTe", "CTe/eventoCTe_v", "4.00"},
  // CT-e 4.00: synchronous receptions, one document per request, GZip +
  // Base64 text in cteDadosMsg, no header.
  {"/cte/CTeRecepcaoSincV4", Model::cte, K::submission_sync,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4", "", "cteDadosMsg",
   "cteRecepcaoResult", "CTe", "CTe/cte_v", "4.00"},
  {"/cte/CTeRecepcaoOSV4", Model::cte, K::submission_sync,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoOSV4", "", "cteDadosMsg",
   "cteRecepcaoOSResult", "CTeOS", "CTe/cteOS_v", "4.00"},
  {"/cte/CTeRecepcaoGTVeV4", Model::cte, K::submission_sync,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoGTVeV4", "", "cteDadosMsg",
   "cteRecepcaoGTVeResult", "GTVe", "CTe/GTVe_v", "4.00"},
  {"/cte/CTeRecepcaoSimpV4", Model::cte, K::submission_sync,
   "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSimpV4", "", "cteDadosMsg",
   "cteRecepcaoSimpResult", "CTeSimp", "CTe/cteSimp_v", "4.00"},
  {"/mdfe/MDFeStatusServico", Model::mdfe, K::status,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeStatusServicoMDFResult", "consStatServMDFe", "MDFe/consStatServMDFe_v", "3.00"},
  {"/mdfe/MDFeConsultaProtocolo", Model::mdfe, K::situation,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeConsultaMDFResult", "consSitMDFe", "MDFe/consSitMDFe_v", "3.00"},
  {"/mdfe/MDFeRecepcao", Model::mdfe, K::submission,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcao", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeRecepcaoLoteResult", "enviMDFe", "MDFe/enviMDFe_v", "3.00"},
  {"/mdfe/MDFeRecepcaoSinc", Model::mdfe, K::submission_sync,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc", "", "mdfeDadosMsg",
   "mdfeRecepcaoResult", "MDFe", "MDFe/mdfe_v", "3.00"},
  {"/mdfe/MDFeRetRecepcao", Model::mdfe, K::receipt,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRetRecepcao", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeRetRecepcaoResult", "consReciMDFe", "MDFe/consReciMDFe_v", "3.00"},
  {"/mdfe/MDFeRecepcaoEvento", Model::mdfe, K::event,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeRecepcaoEventoResult", "eventoMDFe", "MDFe/eventoMDFe_v", "3.00"},
  {"/mdfe/MDFeConsNaoEnc", Model::mdfe, K::open_manifests,
   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsNaoEnc", "mdfeCabecMsg", "mdfeDadosMsg",
   "mdfeConsNaoEncResult", "consMDFeNaoEnc", "MDFe/consMDFeNaoEnc_v", "3.00"},
  {"/nfe/NFeStatusServico4", Model::nfe, K::status,
   "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", "", "nfeDadosMsg",
   "nfeResultMsg", "consStatServ", "NFe/consStatServ_v", "4.00"},
  {"/nfe/NFeConsultaProtocolo4", Model::nfe, K::situation,
   "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4", "", "nfeDadosMsg",
   "nfeResultMsg", "consSitNFe", "NFe/consSitNFe_v", "4.00"},
  {"/nfe/CadConsultaCadastro4", Model::nfe, K::registry,
   "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4", "", "nfeDadosMsg",
   "nfeResultMsg", "ConsCad", "NFe/consCad_v", "2.00"},
};
// clang-format on

// clang-format off
constexpr std::pair<std::string_view, Profile> k_profiles[] = {
  {"normal", Profile::normal},   {"slow", Profile::slow},     {"http500", Profile::http500},
  {"garbage", Profile::garbage}, {"drop", Profile::drop},     {"reject", Profile::reject},
  {"processing", Profile::processing}, {"protocol-reject", Profile::protocol_reject},
  {"lost-answer", Profile::lost_answer}, {"receipt-http500", Profile::receipt_http500},
  {"receipt-drop", Profile::receipt_drop},
};

// The states each CT-e section of the address tables serves, as published
// (the authoriser of each state, and its contingency service). Our tables
// send RS and SVC-RS to the SVRS addresses, so those serve the union; the
// SP addresses serve SP and the states SVSP authorises. A contingency
// section refuses another state with 513, any other with 410. MDF-e has one
// authoriser (SVRS) for every state; NF-e 4.00 has no header.
constexpr int k_svrs_states[] = {11, 12, 13, 15, 17, 21, 22, 23, 24, 25, 27, 28, 29, 32, 33, 42, 52, 53,
                                 43, 35, 50, 51};
constexpr int k_svc_rs_states[] = {11, 12, 13, 15, 17, 21, 22, 23, 24, 25, 27, 28, 29, 32, 33, 35, 42, 50, 51, 52, 53};
constexpr int k_svc_sp_states[] = {14, 16, 26, 31, 41, 43};
constexpr int k_sp_states[] = {35, 14, 16, 26};
constexpr int k_mg_states[] = {31};
constexpr int k_ms_states[] = {50};
constexpr int k_mt_states[] = {51};
constexpr int k_pr_states[] = {41};
// A section of the address tables, the states it serves and whether it is a contingency server;
// states is a span into the arrays above, and RS shares the SVRS list.
struct Section { std::string_view place; std::span<const int> states; bool contingency; };
constexpr Section k_cte_sections[] = {
  {"SVRS", k_svrs_states, false},     {"RS", k_svrs_states, false},  {"SP", k_sp_states, false},
  {"MG", k_mg_states, false},         {"MS", k_ms_states, false},    {"MT", k_mt_states, false},
  {"PR", k_pr_states, false},         {"SVC-RS", k_svc_rs_states, true}, {"SVC-SP", k_svc_sp_states, true},
};
// clang-format on

// The value of "secao" in the query of `path`; "" when there is none.
std::string section_of(std::string_view path) {
  // Example: "/cte/X?a=1&secao=SP" gives "SP"; "secao=" must start a pair, the first such pair
  // wins, and its value is taken as is, without URL decoding.
  const auto query = path.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = path.substr(query + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (pair.rfind("secao=", 0) == 0) return std::string(pair.substr(6));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

// 0 when `section` serves the state `cUF` for `model` (or is not known), else
// the rejection: 410, or 513 for a contingency section.
int header_state_refusal(Model model, std::string_view section, int cUF) {
  // Only CT-e is routed by section; MDF-e and NF-e always pass.
  if (model != Model::cte) return 0;
  for (const auto& s : k_cte_sections) {
    if (s.place != section) continue;
    if (std::find(s.states.begin(), s.states.end(), cUF) != s.states.end()) return 0;
    // Example: section "SP" and cUF 43, missing from the SP list, gives 410; "SVC-SP" and cUF 35,
    // missing from its list, gives 513. A section not in the table, "" included, falls through to
    // 0.
    return s.contingency ? 513 : 410;
  }
  return 0;
}

bool iequals(std::string_view a, std::string_view b) {
  // Folds each byte with tolower, so only ASCII letters compare case-insensitively.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const Row* find_service(std::string_view path) {
  const auto query = path.find('?');
  // The query, which carries the section, is stripped before matching; the table is searched in
  // order and the first row whose path matches case-insensitively is returned.
  if (query != std::string_view::npos) path = path.substr(0, query);
  for (const auto& service : k_services)
    if (iequals(service.path, path)) return &service;
  return nullptr;
}

// Longest a held synchronous reception waits for the rest of its group.
constexpr int k_gather_bound_s = 120;

// Header element a client of the services used to send.
constexpr std::string_view k_cabecalho_mdfe = "mdfeCabecMsg";
constexpr std::string_view k_cabecalho_cte = "cteCabecMsg";
// Largest MDF-e message taken, decompressed (MDF-e batches took 1024 Kbytes).
constexpr std::size_t k_limite_mensagem = 1024 * 1024;
// Largest CT-e 4.00 message taken, decompressed.
constexpr std::size_t k_limite_mensagem_cte = 512 * 1024;

// The GZip + Base64 text of the request's body element as the message
// document of `c` (doc, root, versao from infMDFe): {0, ""} when it is one,
// else the rejection: 244 (not Base64 / GZip, or inflating past four times
// the limit), 214 (past the limit), 243 (not XML).
std::pair<int, std::string_view> decompress_message(const SoapRequest& request, Simulator::Context& c) {
  // The limit is 512 KiB for CT-e and 1 MiB for MDF-e; decoding is bounded at four times that, 2
  // MiB or 4 MiB, and the decoder's invalid_argument covers both bad input and passing the bound.
  const std::size_t limite = c.service.model == Model::cte ? k_limite_mensagem_cte : k_limite_mensagem;
  std::string xml;
  try {
    xml = util::gzip_base64_decode(text_of(request.body_wrapper), 4 * limite);
  } catch (const std::invalid_argument&) {
    return {244, msg::k_244};
  }
  // A message inflated to between the limit and four times it is refused with 214, not 244.
  if (xml.size() > limite) return {214, msg::k_214};
  try {
    c.doc = parse_xml(xml);
  } catch (const XmlParseError&) {
    return {243, msg::k_243};
  }
  c.root = xmlDocGetRootElement(c.doc.get());
  xmlNode* info = child(c.root, c.service.model == Model::cte ? "infCte" : "infMDFe");
  // Without a versao on infCte or infMDFe, c.versao keeps the service's default set before the
  // call.
  if (const auto v = attribute(info, "versao"); !v.empty()) c.versao = v;
  return {0, {}};
}

// sender picks a client fault over a server fault; the note starts with "fault: " so the log shows
// it.
HttpAnswer fault(int status, bool sender, const std::string& reason) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = soap_fault(sender, reason);
  answer.note = "fault: " + reason;
  return answer;
}

bool is_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The state a CT-e 4.00 message without header is routed by: the key's
// (situation, events), else its cUF (status).
std::string routing_state(const Simulator::Context& c) {
  // A chCTe of at least two characters gives its first two; otherwise the message's cUF text,
  // which may be "".
  const std::string key = text_of(find_descendant(c.root, "chCTe"));
  if (key.size() >= 2) return key.substr(0, 2);
  return text_of(find_descendant(c.root, "cUF"));
}

std::string first_cStat(const std::string& payload) {
  // Finds the first literal "<cStat>", so a namespace-prefixed element is not seen; with no
  // closing tag the rest of the payload is returned.
  const auto open = payload.find("<cStat>");
  if (open == std::string::npos) return {};
  const auto close = payload.find("</cStat>", open);
  return payload.substr(open + 7, close - open - 7);
}

// The three submission kinds share one ledger name.
std::string_view kind_name(ServiceKind kind) {
  switch (kind) {
  case K::status: return "status";
  case K::situation: return "situation";
  case K::registry: return "registry";
  case K::submission:
  case K::submission_os:
  case K::submission_sync: return "submission";
  case K::receipt: return "receipt";
  case K::event: return "event";
  case K::voiding: return "voiding";
  case K::open_manifests: return "open_manifests";
  }
  return "other";
}

UsageKind usage_kind(ServiceKind kind) {
  switch (kind) {
  case K::status: return UsageKind::status;
  case K::situation: return UsageKind::situation;
  case K::submission:
  case K::submission_os:
  case K::submission_sync: return UsageKind::submission;
  case K::event: return UsageKind::event;
  // registry, receipt, voiding and open_manifests all count as other.
  default: return UsageKind::other;
  }
}

// The access keys a message names: the Id of every document it carries
// (without the "CTe" / "MDFe" / "NFe" prefix), else its chCTe / chMDFe / chNFe.
std::vector<std::string> keys_of(xmlNode* root) {
  std::vector<std::string> keys;
  for (const char* info : {"infCte", "infMDFe", "infNFe"})
    for (xmlNode* node : find_all(root, info)) {
      std::string id = attribute(node, "Id");
      // Example: Id "CTe3519..." keeps the text from its first digit on; an Id without digits adds
      // nothing.
      const auto digits = id.find_first_of("0123456789");
      if (digits != std::string::npos) keys.push_back(id.substr(digits));
    }
  if (!keys.empty()) return keys;
  // Fallback only when no document Id was found, and only one key: the first of chCTe, chMDFe,
  // chNFe present in that order.
  for (const char* name : {"chCTe", "chMDFe", "chNFe"})
    if (xmlNode* node = find_descendant(root, name)) {
      keys.push_back(text_of(node));
      break;
    }
  return keys;
}

} // namespace

// --- Helpers shared by the service files ----------------------------------------

const char* layout_ns(Model model) {
  switch (model) {
  case Model::cte: return k_ns_cte;
  case Model::mdfe: return k_ns_mdfe;
  case Model::nfe: return k_ns_nfe;
  }
  // Reached only for a value outside the enum.
  return k_ns_cte;
}

std::string ver_aplic() { return std::string("SEFAZSIM_") + SEFAZ_SIM_VERSION; }

std::string reason_with_detail(std::string_view prefix, const std::string& errors) {
  std::string line;
  // Newlines, carriage returns and tabs become spaces, so the validator's lines join into one.
  for (char c : errors) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  std::string out(prefix);
  if (!line.empty()) out += " [" + line + "]";
  if (out.size() > 255) {
    // Cut on a character boundary of the UTF-8 text.
    size_t cut = 254;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // Example: a 303-byte text is cut at 254, moved back past any UTF-8 continuation bytes
    // (10xxxxxx) so no character is split, then closed with "]", which keeps it at most 255 bytes.
    out = out.substr(0, cut) + "]";
  }
  return out;
}

std::pair<int, std::string_view> key_rejection(Model model, KeyFault fault) {
  switch (fault) {
  // none is not a rejection; it falls through to 999.
  case KeyFault::none: break;
  case KeyFault::check_digit: return {236, msg::k_236};
  case KeyFault::state: return model == Model::mdfe ? std::pair{591, msg::k_mdfe_591} : std::pair{610, msg::k_610};
  case KeyFault::month: return {593, msg::k_593};
  case KeyFault::emitter: return {594, msg::k_594};
  case KeyFault::model:
    return {595, model == Model::cte ? msg::k_cte_595 : model == Model::mdfe ? msg::k_mdfe_595 : msg::k_nfe_595};
  }
  return {999, msg::k_999};
}

std::string open_root(std::string_view root, const std::string& versao, Model model) {
  // Only versao is escaped; root and the namespace come from the code.
  return "<" + std::string(root) + " xmlns=\"" + layout_ns(model) + "\" versao=\"" + escape(versao) + "\">";
}

std::string pad_digits(const std::string& s, size_t width) {
  std::string out = s;
  // Longer strings are returned unchanged, and non-digit characters are not removed.
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string now_brasilia() {
  // A fixed offset of three hours from UTC, labelled "-03:00"; no daylight saving is applied.
  const std::time_t now = std::time(nullptr) - 3 * 3600;
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  return buf;
}

std::optional<std::time_t> utc_instant(std::string_view t) {
  // Reads n digits at position at, or -1 when any is missing or not a digit; the -1 then makes a
  // field negative and the checks below refuse it.
  const auto digits = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return -1;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  // Needs at least "YYYY-MM-DDTHH:MM:SS" plus a zone; fractional seconds put a '.' where the zone
  // starts and are refused.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return {};
  std::tm tm{};
  tm.tm_year = digits(0, 4) - 1900;
  tm.tm_mon = digits(5, 2) - 1;
  tm.tm_mday = digits(8, 2);
  tm.tm_hour = digits(11, 2);
  tm.tm_min = digits(14, 2);
  tm.tm_sec = digits(17, 2);
  // Only negative fields are refused here; a month 00 becomes -1 and fails.
  if (tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mday < 1 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0) return {};
  const std::string_view zone = t.substr(19);
  long offset = 0;
  if (zone != "Z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return {};
    const int h = digits(20, 2), m = digits(23, 2);
    if (h < 0 || m < 0) return {};
    // Example: "...T10:00:00-03:00" gives offset -10800, so the instant is timegm of 10:00 plus
    // 10800 seconds, that is 13:00 UTC.
    offset = (zone[0] == '-' ? -1L : 1L) * (h * 3600L + m * 60L);
  }
  return static_cast<std::time_t>(timegm(&tm) - offset);
}

Profile profile_from_name(std::string_view name) {
  for (const auto& [n, p] : k_profiles)
    if (n == name) return p;
  // Names are matched exactly, case included.
  throw std::invalid_argument("unknown profile: " + std::string(name));
}

// --- Request pipeline ---------------------------------------------------------------

Simulator::Simulator(SimulatorConfig config)
    : m_config(std::move(config)), m_schemas(m_config.schemas), m_state(m_config.state), m_limits(m_config.limits) {
  // The ledger is kept only when a ledger path is configured; handle checks m_ledger before
  // appending.
  if (!m_config.ledger.empty()) m_ledger = std::make_unique<Ledger>(m_config.ledger);
}

HttpAnswer Simulator::handle(std::string_view method, std::string_view path, std::string_view body,
                             std::string_view client_cnpj) {
  const Row* service = find_service(path);
  // An unknown path gets 404 before the method is looked at, so a GET to an unknown path is 404,
  // not 405.
  if (!service) return fault(404, true, std::string(msg::k_fault_not_found) + std::string(path));
  if (method != "POST") {
    HttpAnswer answer = fault(405, true, std::string(msg::k_fault_operation) + std::string(method));
    return answer;
  }
  // Transport-level fault profiles act before the message is looked at.
  const bool receipt_query = service->kind == ServiceKind::receipt;
  // The receipt-only profiles are tested before the general ones and act only on receipt queries.
  if (receipt_query && m_config.profile == Profile::receipt_http500)
    return fault(500, false, std::string(msg::k_fault_internal));
  if (receipt_query && m_config.profile == Profile::receipt_drop) {
    HttpAnswer answer;
    answer.drop = true;
    answer.note = "dropped";
    return answer;
  }
  switch (m_config.profile) {
  case Profile::http500: return fault(500, false, std::string(msg::k_fault_internal));
  case Profile::garbage: {
    HttpAnswer answer;
    answer.content_type = "text/html; charset=utf-8";
    answer.body = "Service Unavailable - Zero size object";
    answer.note = "garbage";
    return answer;
  }
  case Profile::drop: {
    HttpAnswer answer;
    answer.drop = true;
    answer.note = "dropped";
    return answer;
  }
  default: break;
  }
  const std::string section = section_of(path);
  // Held before the message is processed, so a group of synchronous receptions is answered
  // together.
  const std::string gathered =
      service->kind == ServiceKind::submission_sync ? gather() : std::string();
  Facts facts;
  facts.entry.service = std::string(service->path);
  facts.entry.section = section;
  facts.entry.kind = std::string(kind_name(service->kind));
  facts.entry.client_cnpj = std::string(client_cnpj);
  HttpAnswer answer;
  try {
    answer = answer_service(*service, section, body, client_cnpj, facts);
  } catch (const XmlParseError& e) {
    // Exceptions become SOAP faults with status 500: malformed XML and non-SOAP bodies as client
    // faults, anything else as a server fault.
    answer = fault(500, true, std::string(msg::k_243) + ": " + e.what());
  } catch (const SoapError& e) {
    answer = fault(500, true, std::string(msg::k_fault_not_soap) + ": " + e.what());
  } catch (const std::exception& e) {
    answer = fault(500, false, e.what());
  }
  // A synchronous reception's verdict on the document is its protocol's cStat.
  const int verdict = facts.entry.protocol_cStat != 0 ? facts.entry.protocol_cStat : facts.entry.cStat;
  // counted is set only once answer_service has built the usage facts, so faults raised earlier
  // are not counted.
  if (facts.counted) m_limits.answered(facts.usage, verdict, UsageLimits::Clock::now());
  if (m_config.latency_max_ms > 0) {
    std::lock_guard lock(m_random_mutex);
    // The distribution is built per call from [latency_min_ms, latency_max_ms]; the generator is
    // shared, hence the mutex.
    answer.delay_ms = std::uniform_int_distribution<int>(m_config.latency_min_ms, m_config.latency_max_ms)(m_random);
  }
  // The slow profile overrides any random latency with the fixed delay.
  if (m_config.profile == Profile::slow) answer.delay_ms = m_config.delay_ms;
  // The request was registered; its answer is lost on the way back.
  const bool changes_state =
      service->kind == ServiceKind::submission || service->kind == ServiceKind::submission_os ||
      service->kind == ServiceKind::submission_sync ||
      service->kind == ServiceKind::event || service->kind == ServiceKind::voiding;
  if (m_config.profile == Profile::lost_answer && changes_state) {
    std::lock_guard lock(m_state_mutex);
    // Only the first `lose` state-changing requests lose their answer; they were already
    // processed, so the state keeps their effect.
    if (m_lost < m_config.lose) {
      ++m_lost;
      answer.drop = true;
      answer.note += ", answer dropped";
    }
  }
  if (!section.empty()) answer.note += " (" + section + ")";
  answer.note += gathered;
  // The ledger records whether the answer was dropped, after every profile has acted.
  if (m_ledger) {
    facts.entry.dropped = answer.drop;
    m_ledger->append(facts.entry);
  }
  return answer;
}

std::string Simulator::gather() {
  if (m_config.gather <= 0)
    return {};
  std::unique_lock lock(m_gather_mutex);
  // m_gathered is never reset, so only the first `gather` synchronous receptions are held; later
  // ones pass at once with no note.
  if (m_gathered >= m_config.gather)
    return {};
  ++m_gathered;
  // Example: with gather 3, the first two callers wait; the third raises the count to 3 and its
  // notify wakes them, and all three note ", gathered 3".
  m_gather_arrived.notify_all();
  // The bound only keeps a client that never sends the others from hanging
  // the simulator; the note says whether the group was complete.
  const bool complete = m_gather_arrived.wait_for(lock, std::chrono::seconds(k_gather_bound_s),
                                                  [this] { return m_gathered >= m_config.gather; });
  // The 120-second wait ends early once the group fills; on timeout the caller goes on with ",
  // gather incomplete".
  return complete ? ", gathered " + std::to_string(m_config.gather) : ", gather incomplete";
}

bool Simulator::certificate_covers(const Context& c, const std::string& cnpj) const {
  if (!m_config.check_cnpj) return true;
  // With the check on, both numbers must be 14 characters and agree in their first eight; an empty
  // client CNPJ never matches.
  return cnpj.size() == 14 && c.client_cnpj.size() == 14 && cnpj.compare(0, 8, c.client_cnpj, 0, 8) == 0;
}

HttpAnswer Simulator::answer_service(const Row& service, std::string_view section, std::string_view body,
                                     std::string_view client_cnpj, Facts& facts) {
  // A compressed service has no header in its WSDL: one sent anyway is read
  // only to be noted, as the authoriser ignores it.
  const bool compressed = service.kind == K::submission_sync;
  // For compressed services the older header name is parsed only so that its presence can be
  // noted.
  const std::string_view cabecalho_antigo = service.model == Model::cte ? k_cabecalho_cte : k_cabecalho_mdfe;
  SoapRequest request =
      parse_soap_request(body, compressed ? std::string(cabecalho_antigo) : std::string(service.header));
  // Body element and namespace are compared case-insensitively; a mismatch is a SOAP fault, not a
  // cStat answer.
  if (!iequals(request.body_element, service.body) || !iequals(request.body_namespace, service.wsdl))
    return fault(500, true,
                 std::string(msg::k_fault_operation) + request.body_element + " {" + request.body_namespace + "}");

  Context c(service);
  // Defaults that hold until the message says otherwise: the service's version, and Context's
  // tpAmb "2" and cUF "35".
  c.versao = std::string(service.version);
  c.client_cnpj = std::string(client_cnpj);
  c.section = std::string(section);
  c.contingency = section == "SVC-RS" || section == "SVC-SP";
  std::string note;
  if (compressed) {
    if (request.has_header) note = ", SOAP header ignored";
    // The message is decompressed first; every check applies to the XML.
    const auto [cStat, xMotivo] = decompress_message(request, c);
    // A decompression refusal is answered before any other check, in the service's default
    // version.
    if (cStat != 0) {
      HttpAnswer answer;
      answer.body = soap_answer("", c.cUF, c.versao, std::string(service.result), std::string(service.wsdl),
                                rejection(c, cStat, xMotivo));
      answer.note = "cStat " + std::to_string(cStat) + note;
      return answer;
    }
  }
  // c.doc is already set when the message was decompressed; otherwise the payload element is
  // copied into its own document.
  if (request.payload && !c.doc) {
    c.doc = standalone_copy(request.payload);
    c.root = xmlDocGetRootElement(c.doc.get());
    if (const auto v = attribute(c.root, "versao"); !v.empty()) c.versao = v;
  }
  if (c.root) {
    // tpAmb is taken only when it is "1" or "2", and cUF only when it is digits naming a state.
    if (const auto t = text_of(find_descendant(c.root, "tpAmb")); t == "1" || t == "2") c.tpAmb = t;
    if (const auto u = text_of(find_descendant(c.root, "cUF")); is_digits(u) && is_state_code(std::stoi(u))) c.cUF = u;
  }
  // For services with a header, its cUF overrides the message's as the state that answers.
  if (!compressed && is_digits(request.header_cUF) && is_state_code(std::stoi(request.header_cUF)))
    c.cUF = request.header_cUF;

  const auto respond = [&](const std::string& payload) {
    HttpAnswer answer;
    answer.body = soap_answer(std::string(service.header), c.cUF, c.versao, std::string(service.result),
                              std::string(service.wsdl), payload);
    const std::string cStat = first_cStat(payload);
    answer.note = "cStat " + cStat + note;
    facts.entry.cStat = is_digits(cStat) ? std::stoi(cStat) : 0;
    // For an answer carrying a protocol, the first cStat after "<infProt" is the document's
    // verdict, which handle prefers.
    if (const auto protocol = payload.find("<infProt"); protocol != std::string::npos) {
      const std::string inner = first_cStat(payload.substr(protocol));
      facts.entry.protocol_cStat = is_digits(inner) ? std::stoi(inner) : 0;
    }
    return answer;
  };
  const auto reject = [&](int cStat, std::string_view xMotivo) { return respond(rejection(c, cStat, xMotivo)); };

  // What the request names, for the ledger and the usage limits.
  if (c.root) {
    facts.entry.keys = keys_of(c.root);
    facts.entry.event = text_of(find_descendant(c.root, "tpEvento"));
  }
  facts.usage.kind = usage_kind(service.kind);
  facts.usage.client = c.client_cnpj;
  facts.usage.service = std::string(service.path) + "?" + c.section;
  facts.usage.key = facts.entry.keys.empty() ? std::string() : facts.entry.keys.front();
  // Key of an event for the limits, "tpEvento-nSeqEvento"; for a message without these it is "-".
  facts.usage.event = facts.entry.event + "-" + text_of(find_descendant(c.root, "nSeqEvento"));
  // Kinds counted as other are told apart by their whole body.
  if (facts.usage.kind == UsageKind::other) facts.usage.body = std::string(body);
  facts.counted = true;
  // counted is set before this check, so a 678 refusal is itself reported to answered.
  if (m_limits.refuse(facts.usage, UsageLimits::Clock::now())) return reject(678, msg::k_678);
  const bool pausable = service.kind == K::submission || service.kind == K::submission_os ||
                        service.kind == K::submission_sync || service.kind == K::event;
  if (pausable && m_config.pause > 0) {
    std::unique_lock lock(m_state_mutex);
    // The first `pause` pausable requests are answered with 108; the lock is released before the
    // answer is built.
    if (m_paused < m_config.pause) {
      ++m_paused;
      lock.unlock();
      return reject(108, msg::k_108);
    }
  }

  // Header of the CT-e and MDF-e services: the element, its cUF and versaoDados.
  if (!service.header.empty()) {
    const std::string header(service.header);
    // Header faults are checked in this order: no header element (242), no cUF (409), no
    // versaoDados (411).
    if (!request.has_header)
      return reject(242, std::string(msg::k_242_a) + header + std::string(msg::k_242_b));
    if (request.header_cUF.empty())
      return reject(409, std::string(msg::k_409_a) + header + std::string(msg::k_header_b));
    if (request.header_versaoDados.empty())
      return reject(411, std::string(msg::k_411_a) + header + std::string(msg::k_header_b));
    // A header cUF that is not digits or is longer than two characters becomes 0, which no section
    // list holds, so any known CT-e section refuses it; an unknown section lets it through.
    const int cUF =
        is_digits(request.header_cUF) && request.header_cUF.size() <= 2 ? std::stoi(request.header_cUF) : 0;
    if (const int refusal = header_state_refusal(service.model, section, cUF); refusal == 410)
      return reject(410, msg::k_410);
    else if (refusal == 513)
      return reject(513, std::string(msg::k_513) + std::string(section));
  }
  // The reject profile acts only after the header checks, so header faults keep their own cStat.
  if (m_config.profile == Profile::reject) return reject(m_config.reject_cstat, msg::k_999);
  if (m_config.mdfe_batch_disabled && service.kind == K::submission && service.model == Model::mdfe)
    return reject(996, msg::k_mdfe_996);
  // Reached when the SOAP body carried no message element.
  if (!c.root) return reject(215, reason_with_detail(msg::k_215, "empty message"));
  // The header's versaoDados must equal the message's versao exactly.
  if (!service.header.empty() && request.header_versaoDados != c.versao) return reject(239, msg::k_239);
  // A service of one layout (the CT-e 4.00 services, without header) takes no other.
  const bool cte400 = service.model == Model::cte && service.header.empty();
  // The answer is written in the service's own version, not the one the request claimed.
  if (cte400 && c.versao != service.version) {
    c.versao = std::string(service.version);
    return reject(239, msg::k_239);
  }

  // Schema of the message, chosen by its versao attribute.
  const std::string schema = std::string(service.schema) + c.versao + ".xsd";
  // Example: stem "CTe/consStatServCTe_v" with versao "4.00" names
  // "CTe/consStatServCTe_v4.00.xsd"; an unknown versao finds no file and is answered 239 in the
  // service's version.
  if (!m_schemas.exists(schema)) {
    c.versao = std::string(service.version); // answer in the version the service speaks
    return reject(239, msg::k_239);
  }
  // Validation errors go, on one line, into the 215 reason.
  if (const auto v = m_schemas.validate(c.doc.get(), schema); !v.ok) return reject(215, reason_with_detail(msg::k_215, v.errors));
  // Without a header, the CT-e 4.00 queries and events are routed by the
  // state of the message (cUF) or of the key; the section must serve it.
  if (cte400 && !compressed) {
    // Routing runs after the schema check, so the key or cUF it reads comes from a valid message;
    // the synchronous receptions are not routed.
    const std::string state = routing_state(c);
    const int cUF = is_digits(state) && state.size() <= 2 ? std::stoi(state) : 0;
    if (const int refusal = header_state_refusal(service.model, section, cUF); refusal == 410)
      return reject(410, msg::k_410);
    else if (refusal == 513)
      return reject(513, std::string(msg::k_513) + std::string(section));
  }

  // Each handler returns the payload that respond wraps; submission_os and submission_sync share
  // one handler.
  switch (service.kind) {
  case K::status: return respond(status(c, m_config.status_cstat, status_reason(m_config.status_cstat)));
  case K::situation: return respond(situation(c));
  case K::registry: return respond(registry(c));
  case K::submission: return respond(submission(c));
  case K::submission_os:
  case K::submission_sync: return respond(submission_sync(c));
  case K::receipt: return respond(receipt(c));
  case K::event: return respond(event(c));
  case K::voiding: return respond(voiding(c));
  case K::open_manifests: return respond(open_manifests(c));
  }
  // Reached only for a kind outside the enum.
  return reject(999, msg::k_999);
}

std::string Simulator::rejection(const Context& c, int cStat, std::string_view xMotivo) {
  // The answer builders take a mutable Context; rejection itself changes nothing in c.
  auto& ctx = const_cast<Context&>(c);
  switch (c.service.kind) {
  case K::status: return status(ctx, cStat, xMotivo);
  case K::situation: return situation_answer(ctx, cStat, xMotivo, nullptr);
  case K::registry: return registry_answer(ctx, cStat, xMotivo, false);
  case K::submission: return submission_answer(ctx, cStat, xMotivo, "");
  case K::submission_os:
  case K::submission_sync: return submission_sync_answer(ctx, cStat, xMotivo, "");
  // A receipt refusal repeats the nRec of the request.
  case K::receipt: return receipt_answer(ctx, cStat, xMotivo, child_text(c.root, "nRec"), {});
  case K::event: return event_answer(ctx, cStat, xMotivo, "");
  case K::voiding: return voiding_answer(ctx, cStat, xMotivo, nullptr);
  case K::open_manifests: return open_manifests_answer(ctx, cStat, xMotivo, {});
  }
  return {};
}

// --- Seeding -----------------------------------------------------------------------

void Simulator::seed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read seed file " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  // A leading UTF-8 byte order mark is removed before parsing.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  XmlDocPtr doc = parse_xml(content);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  const std::string name = local_name(root);
  // The state mutex is held for the whole seeding so requests never see a half-written record.
  std::lock_guard lock(m_state_mutex);

  // clang-format off
  struct Processed { const char* root; const char* document; const char* info; const char* prot; const char* key; Model model; };
  constexpr Processed k_processed[] = {
    {"cteProc",  "CTe",  "infCte",  "protCTe",  "chCTe",  Model::cte},
    {"mdfeProc", "MDFe", "infMDFe", "protMDFe", "chMDFe", Model::mdfe},
    {"nfeProc",  "NFe",  "infNFe",  "protNFe",  "chNFe",  Model::nfe},
  };
  // clang-format on
  for (const auto& p : k_processed) {
    // Only the three processed root elements are seeded as documents; each needs its protocol
    // element with infProt.
    if (name != p.root) continue;
    xmlNode* prot = child(root, p.prot);
    xmlNode* inf = find_descendant(prot, "infProt");
    if (!prot || !inf) throw std::runtime_error(file.string() + ": no " + p.prot);
    DocumentRecord record;
    record.chave = child_text(inf, p.key);
    record.modelo = p.model;
    // Any tpAmb other than "1" is stored as 2.
    record.tpAmb = child_text(inf, "tpAmb") == "1" ? 1 : 2;
    xmlNode* emit = find_descendant(child(root, p.document), "emit");
    // The emitter is its CNPJ, else its CPF.
    record.emitente = child_text(emit, "CNPJ").empty() ? child_text(emit, "CPF") : child_text(emit, "CNPJ");
    const std::string cStat = child_text(inf, "cStat");
    // A protocol without a numeric cStat is stored as 100.
    record.cStat = is_digits(cStat) ? std::stoi(cStat) : 100;
    record.xMotivo = child_text(inf, "xMotivo");
    record.nProt = child_text(inf, "nProt");
    record.protocolo = node_to_string(doc.get(), prot);
    xmlNode* ide = find_descendant(child(root, p.document), "ide");
    // A missing or non-numeric modal reads as 0, and negative values are raised to 0.
    record.modal = std::max(0, std::atoi(child_text(ide, "modal").c_str()));
    record.dhEmi = child_text(ide, "dhEmi");
    if (p.model == Model::cte) record.tomador = taker_of(find_descendant(child(root, p.document), "infCte"));
    // The key must be 44 characters; the check comes after the record is filled but before
    // anything is stored.
    if (record.chave.size() != 44) throw std::runtime_error(file.string() + ": protocol without a key");
    // Seeding a document again keeps the events already seeded for it, so event files may come
    // before a repeat of the document.
    if (auto old = m_state.document(record.chave)) {
      record.eventos = old->eventos;
      record.eventos_chaves = old->eventos_chaves;
    }
    m_state.put_document(record);
    return;
  }

  if (name == "procEventoCTe" || name == "procEventoMDFe") {
    xmlNode* info = find_descendant(root, "infEvento");
    // The event's document must already be seeded, so its file has to be loaded first.
    const std::string key = child_text(info, name == "procEventoCTe" ? "chCTe" : "chMDFe");
    auto record = m_state.document(key);
    if (!record) throw std::runtime_error(file.string() + ": the event's document " + key + " is not known");
    // The "0" prefix lets an empty nSeqEvento read as 0 and stoi drops leading zeros: "01" becomes
    // "110111-1" for tpEvento 110111.
    const std::string event_key = child_text(info, "tpEvento") + "-" + std::to_string(std::stoi("0" + child_text(info, "nSeqEvento")));
    // An event with a key already recorded is skipped, so seeding the same file twice changes
    // nothing.
    if (std::find(record->eventos_chaves.begin(), record->eventos_chaves.end(), event_key) != record->eventos_chaves.end())
      return;
    record->eventos.push_back(node_to_string(doc.get(), root));
    record->eventos_chaves.push_back(event_key);
    const std::string tpEvento = child_text(info, "tpEvento");
    // tpEvento 110111 sets the document to cStat 101, and 110112 sets an MDF-e to 132, each with
    // the model's xMotivo.
    if (tpEvento == "110111") {
      record->cStat = 101;
      record->xMotivo = std::string(record->modelo == Model::cte ? msg::k_cte_101 : msg::k_mdfe_101);
    } else if (tpEvento == "110112" && record->modelo == Model::mdfe) {
      record->cStat = 132;
      record->xMotivo = std::string(msg::k_mdfe_132);
    }
    m_state.put_document(*record);
    return;
  }
  // Any other root element is refused with an error naming it.
  throw std::runtime_error(file.string() + ": root element " + name + " cannot be seeded");
}

} // namespace sim
