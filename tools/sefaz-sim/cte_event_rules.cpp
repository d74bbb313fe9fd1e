// The CT-e 4.00 rules of each event type that depend on the registered CT-e
// and its events (manual 4.00, item 6), and the service taker a CT-e names.

#include "messages.hpp"
#include "service_context.hpp"

#include <algorithm>
#include <ctime>
#include <vector>

namespace sim {

namespace {

// The servers' clock tolerance of the date rules: 5 minutes.
constexpr std::time_t k_tolerance_s = 5 * 60;

// Content of the first element `name` in `xml` at or after `from`; "" when absent.
std::string text_in(const std::string& xml, const std::string& name, size_t from = 0) {
  const auto open = xml.find("<" + name + ">", from);
  if (open == std::string::npos) return {};
  const auto start = open + name.size() + 2;
  const auto close = xml.find("</" + name + ">", start);
  return close == std::string::npos ? std::string() : xml.substr(start, close - start);
}

// One registered event of a CT-e: its type, its protocol, and the protocol
// of the event it cancels (the cancellation types of 4.00).
struct Registered {
  std::string code;
  std::string nProt;
  std::string cancels;
};

// clang-format off
// The cancelling types: the type they cancel and the detail element naming its protocol.
struct Cancelling { const char* code; const char* cancelled; const char* element; };
constexpr Cancelling k_cancelling[] = {
  {"110181", "110180", "nProtCE"},
  {"110191", "110190", "nProtIE"},
  {"610111", "610110", "nProtEvPrestDes"},
  {"110301", "110300", "nProtVincPgto"},
};
// clang-format on

const Cancelling* cancelling(const std::string& code) {
  for (const auto& c : k_cancelling)
    if (code == c.code) return &c;
  return nullptr;
}

std::vector<Registered> registered(const DocumentRecord& doc) {
  std::vector<Registered> out;
  for (const auto& proc : doc.eventos) {
    Registered r;
    r.code = text_in(proc, "tpEvento");
    const auto answer = proc.find("<retEventoCTe");
    if (answer != std::string::npos) r.nProt = text_in(proc, "nProt", answer);
    if (const Cancelling* c = cancelling(r.code)) r.cancels = text_in(proc.substr(0, answer), c->element);
    out.push_back(std::move(r));
  }
  return out;
}

// Whether an event of `code` with protocol `nProt` (any when empty) is
// registered and not cancelled.
bool active(const std::vector<Registered>& events, const std::string& code, const std::string& nProt = {}) {
  for (const auto& e : events) {
    if (e.code != code || (!nProt.empty() && e.nProt != nProt)) continue;
    const bool cancelled = std::any_of(events.begin(), events.end(),
                                       [&](const Registered& other) { return other.cancels == e.nProt; });
    if (!cancelled) return true;
  }
  return false;
}

// Whether the date-time `text` lies between the CT-e's emission and now
// (with the tolerance); an emission date that cannot be read bounds nothing.
bool within_emission_and_now(const std::string& text, const DocumentRecord& doc) {
  const auto when = utc_instant(text);
  if (!when) return false;
  if (const auto emitted = utc_instant(doc.dhEmi); emitted && *when < *emitted - k_tolerance_s) return false;
  return *when <= std::time(nullptr) + k_tolerance_s;
}

} // namespace

std::string taker_of(xmlNode* info) {
  const auto id_of = [](xmlNode* party) {
    const std::string cnpj = child_text(party, "CNPJ");
    return cnpj.empty() ? child_text(party, "CPF") : cnpj;
  };
  xmlNode* ide = child(info, "ide");
  if (xmlNode* toma4 = child(ide, "toma4")) return id_of(toma4);
  if (xmlNode* toma = child(info, "toma")) return id_of(toma); // CT-e OS
  // clang-format off
  constexpr const char* k_parties[] = {"rem", "exped", "receb", "dest"};
  // clang-format on
  xmlNode* toma3 = child(ide, "toma3");
  const std::string code = child_text(toma3 ? toma3 : child(ide, "toma"), "toma");
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '3') return id_of(child(info, k_parties[code[0] - '0']));
  return {};
}

Verdict cte400_event_rules(const std::string& code, xmlNode* detail, const DocumentRecord& doc) {
  const std::vector<Registered> events = registered(doc);
  // Every type whose detail names the CT-e's protocol must name its own.
  if (child(detail, "nProt") && child_text(detail, "nProt") != doc.nProt)
    return {222, std::string(msg::k_cte_222)};
  if (code == "110111") {
    if (active(events, "110180")) return {862, std::string(msg::k_cte_862)};
    if (active(events, "110110")) return {523, std::string(msg::k_cte_523)};
  }
  if (const Cancelling* c = cancelling(code); c && !active(events, c->cancelled, child_text(detail, c->element)))
    return {866, std::string(msg::k_cte_866)};
  if (code == "110180") {
    if (!within_emission_and_now(child_text(detail, "dhEntrega"), doc)) return {872, std::string(msg::k_cte_872)};
    if (!within_emission_and_now(child_text(detail, "dhHashEntrega"), doc)) return {873, std::string(msg::k_cte_873)};
    if (active(events, "110180")) return {870, std::string(msg::k_cte_870)};
  }
  return {};
}

} // namespace sim
