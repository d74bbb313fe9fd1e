// Query services: service status, document situation and taxpayer registry.

#include "messages.hpp"
#include "service_context.hpp"

namespace sim {

namespace {

// clang-format off
struct SituationLayout { Model model; const char* answer; const char* key; const char* models; std::string_view unknown; };
// One row per model: the answer's root element, the child holding the access key, the models
// check_access_key accepts for that key, and the reason of the 217 sent for an unknown key.
constexpr SituationLayout k_situation[] = {
  {Model::cte,  "retConsSitCTe",  "chCTe",  "57,64,67", msg::k_cte_217},
  {Model::mdfe, "retConsSitMDFe", "chMDFe", "58",    msg::k_mdfe_217},
  {Model::nfe,  "retConsSitNFe",  "chNFe",  "55,65", msg::k_nfe_217},
};
// clang-format on

// `inner` (an element's text) inside the wrapper `name` of the answers of
// the CT-e 4.00 situation, whose versao is the inner element's own.
std::string wrapped(const std::string& name, const std::string& inner) {
  // The versao defaults to 4.00 and is replaced by the inner element's own attribute.
  std::string versao = "4.00";
  const auto open_end = inner.find('>');
  const auto at = inner.find("versao=\"");
  // The attribute counts only if it appears before the first '>' of the inner text, that is, on
  // its opening tag. The 8 skips the `versao="` prefix. Example: `<procEventoCTe
  // versao="3.00">...` is wrapped as `<procEventoCTe versao="3.00"><procEventoCTe
  // versao="3.00">...</procEventoCTe></procEventoCTe>`.
  if (at != std::string::npos && at < open_end) versao = inner.substr(at + 8, inner.find('"', at + 8) - at - 8);
  return "<" + name + " versao=\"" + escape(versao) + "\">" + inner + "</" + name + ">";
}

const SituationLayout& situation_layout(Model model) {
  for (const auto& l : k_situation)
    if (l.model == model) return l;
  // A model with no row in the table falls back to the CT-e row.
  return k_situation[0];
}

} // namespace

// An empty view means that the code is not a service-status code the simulator offers;
// parse_options uses this to refuse --status-cstat.
std::string_view status_reason(int cStat) {
  switch (cStat) {
  case 107: return msg::k_107;
  case 108: return msg::k_108;
  case 109: return msg::k_109;
  case 113: return msg::k_113;
  case 114: return msg::k_114;
  default: return {};
  }
}

// A request rooted at consStatServCTe gets retConsStatServCTe; other CT-e requests get
// retConsStatServCte, MDF-e requests retConsStatServMDFe, and anything else retConsStatServ.
std::string Simulator::status(Context& c, int cStat, std::string_view xMotivo) {
  // 4.00 writes the CT-e in capitals: retConsStatServCTe.
  const char* root = c.service.root == "consStatServCTe" ? "retConsStatServCTe"
                     : c.service.model == Model::cte    ? "retConsStatServCte"
                     : c.service.model == Model::mdfe ? "retConsStatServMDFe"
                                                   : "retConsStatServ";
  std::string out = open_root(root, c.versao, c.service.model);
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) +
         el("xMotivo", xMotivo) + el("cUF", c.cUF) + el("dhRecbto", now_brasilia());
  // 107 reports a mean time tMed of 1, another known status code carries the xObs saying it was
  // chosen at startup, and an unknown code carries neither.
  if (cStat == 107) out += el("tMed", "1");
  else if (!status_reason(cStat).empty()) out += el("xObs", msg::k_status_xObs);
  return out + "</" + root + ">";
}

std::string Simulator::situation(Context& c) {
  const auto& layout = situation_layout(c.service.model);
  const std::string key = child_text(c.root, layout.key);
  // A malformed key is answered with the model's key rejection and no document; cUF is taken from
  // the key's first two digits only after the key passes.
  if (const auto fault = check_access_key(key, layout.models); fault != KeyFault::none) {
    const auto [cStat, xMotivo] = key_rejection(c.service.model, fault);
    return situation_answer(c, cStat, xMotivo, nullptr);
  }
  c.cUF = key.substr(0, 2);
  std::optional<DocumentRecord> doc;
  {
    // The record is copied into a local optional under m_state_mutex, so the answer is built after
    // the lock is released.
    std::lock_guard lock(m_state_mutex);
    doc = m_state.document(key);
  }
  // A key known only by its EPEC (cStat 0) has no CT-e yet.
  if (!doc || doc->modelo != c.service.model || doc->cStat == 0) return situation_answer(c, 217, layout.unknown, nullptr);
  return situation_answer(c, doc->cStat, doc->xMotivo, &*doc);
}

std::string Simulator::situation_answer(Context& c, int cStat, std::string_view xMotivo, const DocumentRecord* doc) {
  const auto& layout = situation_layout(c.service.model);
  std::string out = open_root(layout.answer, c.versao, c.service.model);
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) +
         el("xMotivo", xMotivo) + el("cUF", c.cUF);
  if (c.service.model == Model::nfe) {
    // The NF-e answer also dates itself and repeats the key asked.
    out += el("dhRecbto", now_brasilia()) + el("chNFe", pad_digits(child_text(c.root, "chNFe"), 44).substr(0, 44));
  }
  if (doc) {
    // protCTe / protMDFe of retConsSit* wrap "the protocol element of the
    // document's version": either that element or its infProt may come inside.
    const std::string wrapper = c.service.model == Model::cte ? "protCTe" : "protMDFe";
    // CT-e 4.00 wraps the protocol and each processed event, whole, in an
    // element of the answer carrying their version.
    if (c.service.model == Model::cte && c.versao == "4.00") {
      // This branch returns early, so --nested-protocol has no effect on CT-e 4.00 answers.
      out += wrapped("protCTe", doc->protocolo);
      for (const auto& e : doc->eventos) out += wrapped("procEventoCTe", e);
      return out + "</" + layout.answer + ">";
    }
    // Nesting happens only when the stored protocol itself starts with "<protCTe" or "<protMDFe"
    // (rfind at position 0 is a prefix test). NF-e is excluded, and any other protocol is inserted
    // as stored.
    if (m_config.nested_protocol && c.service.model != Model::nfe && doc->protocolo.rfind("<" + wrapper, 0) == 0)
      out += "<" + wrapper + " versao=\"" + escape(c.versao) + "\">" + doc->protocolo + "</" + wrapper + ">";
    else
      out += doc->protocolo;
    // Stored events follow the protocol in their stored order.
    for (const auto& e : doc->eventos) out += e;
  }
  return out + "</" + layout.answer + ">";
}

// The CNPJ is checked before the CPF, so a query naming both with a bad CNPJ gets 258. Empty
// fields are not checked, so a query naming neither is answered 111.
std::string Simulator::registry(Context& c) {
  xmlNode* info = child(c.root, "infCons");
  const std::string cnpj = child_text(info, "CNPJ");
  const std::string cpf = child_text(info, "CPF");
  if (!cnpj.empty() && !is_valid_cnpj(pad_digits(cnpj, 14))) return registry_answer(c, 258, msg::k_258, false);
  if (!cpf.empty() && !is_valid_cpf(pad_digits(cpf, 11))) return registry_answer(c, 263, msg::k_263, false);
  return registry_answer(c, 111, msg::k_111_cad, true);
}

std::string Simulator::registry_answer(Context& c, int cStat, std::string_view xMotivo, bool with_record) {
  xmlNode* info = child(c.root, "infCons");
  std::string uf = child_text(info, "UF");
  // uf_code is computed before the SP default is applied, so the default never affects it. When
  // uf_code is 0, the answer's cUF is the request's and the record's UF is SP.
  const int uf_code = state_code(uf);
  if (uf.empty()) uf = "SP";
  const std::string ie = child_text(info, "IE");
  const std::string cnpj = child_text(info, "CNPJ");
  const std::string cpf = child_text(info, "CPF");
  // What was asked is echoed in the order IE, CNPJ, CPF, falling back to IE "ISENTO".
  std::string asked;
  if (!ie.empty()) asked = el("IE", ie);
  else if (!cnpj.empty()) asked = el("CNPJ", cnpj);
  else if (!cpf.empty()) asked = el("CPF", cpf);
  else asked = el("IE", "ISENTO");

  std::string out = open_root("retConsCad", c.versao, Model::nfe) + "<infCons>";
  out += el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo) + el("UF", uf) +
         asked + el("dhCons", now_brasilia()) + el("cUF", uf_code ? std::to_string(uf_code) : c.cUF);
  if (with_record) {
    // One enabled taxpayer, named after what was asked.
    const std::string record_ie = !ie.empty() ? ie : pad_digits(cnpj.empty() ? cpf : cnpj, 14).substr(2, 12);
    out += "<infCad>" + el("IE", record_ie);
    // A CPF record is given only for a query naming a CPF without a CNPJ; otherwise the record's
    // CNPJ is the one asked, or k_cad_CNPJ.
    if (!cpf.empty() && cnpj.empty()) out += el("CPF", cpf);
    else out += el("CNPJ", cnpj.empty() ? std::string(msg::k_cad_CNPJ) : cnpj);
    out += el("UF", uf_code ? uf : "SP") + el("cSit", "1") + el("indCredNFe", "1") + el("indCredCTe", "4") +
           el("xNome", msg::k_cad_xNome) + el("xRegApur", msg::k_cad_xRegApur) + el("CNAE", "4930202") +
           el("dIniAtiv", "2010-01-04") + el("dUltSit", "2010-01-04") + "<ender>" + el("xLgr", msg::k_cad_xLgr) +
           el("nro", "100") + el("xBairro", msg::k_cad_xBairro) + el("cMun", "3550308") + el("xMun", msg::k_cad_xMun) +
           el("CEP", "01001000") + "</ender></infCad>";
  }
  return out + "</infCons></retConsCad>";
}

} // namespace sim
