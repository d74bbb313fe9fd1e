// State-changing services: batch submission and receipt query (CT-e, MDF-e),
// events, CT-e number voiding, and the MDF-e open-manifest query.

#include "messages.hpp"
#include "service_context.hpp"
#include "signature.hpp"

#include <algorithm>
#include <ctime>

namespace sim {

namespace {

bool is_cte(const Simulator::Context& c) { return c.service.model == Model::cte; }

// How far dhEmi may lie after the receipt (servers' clocks differ): 5 minutes.
constexpr std::time_t k_emission_tolerance_s = 5 * 60;

// clang-format off
// max_seq: the highest nSeqEvento the type takes (636 above it); 0 leaves it
// unchecked. MDF-e: 1 for cancellation and closing, 99 for driver inclusion
// (manual, K02); the types added by later technical notes (110115-110118)
// take several registrations, up to 99 as well. The CT-e limits, the key
// models each type takes (732 / 721 / 595 otherwise) and the taker's types
// apply to layout 4.00 (manual 4.00, 3.7.1 and item 6).
struct EventType {
  // code is the tpEvento value. element is the local name required as the first child of
  // detEvento. schema is the file stem that is joined with versaoEvento. description is the
  // xEvento echoed in successful answers.
  Model model; const char* code; const char* element; const char* schema; std::string_view description; int max_seq;
  const char* models = nullptr; // CT-e 4.00: key models taken
  bool taker = false;           // CT-e: sent by the service taker
};
// Looked up by model and code together, so 110111 maps to a different element for CT-e than for
// MDF-e. For 110115 the schema stem differs from the element name.
constexpr EventType k_event_types[] = {
  {Model::cte,  "110111", "evCancCTe",                "evCancCTe",                msg::k_ev_cancelamento,    1,   "57,67,64"},
  {Model::cte,  "110110", "evCCeCTe",                 "evCCeCTe",                 msg::k_ev_cce,             20,  "57,67"},
  {Model::cte,  "110113", "evEPECCTe",                "evEPECCTe",                msg::k_ev_epec,            1,   "57"},
  {Model::cte,  "110160", "evRegMultimodal",          "evRegMultimodal",          msg::k_ev_multimodal,      20,  "57"},
  {Model::cte,  "610110", "evPrestDesacordo",         "evPrestDesacordo",         msg::k_ev_desacordo,       20,  "57,67", true},
  {Model::cte,  "610111", "evCancPrestDesacordo",     "evCancPrestDesacordo",     msg::k_ev_canc_desacordo,  20,  "57,67", true},
  {Model::cte,  "110170", "evGTV",                    "evGTV",                    msg::k_ev_gtv,             20,  "67"},
  {Model::cte,  "110180", "evCECTe",                  "evCECTe",                  msg::k_ev_ce,              999, "57"},
  {Model::cte,  "110181", "evCancCECTe",              "evCancCECTe",              msg::k_ev_canc_ce,         999, "57"},
  {Model::cte,  "110190", "evIECTe",                  "evIECTe",                  msg::k_ev_ie,              999, "57"},
  {Model::cte,  "110191", "evCancIECTe",              "evCancIECTe",              msg::k_ev_canc_ie,         999, "57"},
  {Model::cte,  "110300", "evVincPgto",               "evVincPgto",               msg::k_ev_vinc_pgto,       999, "57,67"},
  {Model::cte,  "110301", "evCancVincPgto",           "evCancVincPgto",           msg::k_ev_canc_vinc_pgto,  999, "57,67"},
  {Model::mdfe, "110111", "evCancMDFe",               "evCancMDFe",               msg::k_ev_cancelamento, 1},
  {Model::mdfe, "110112", "evEncMDFe",                "evEncMDFe",                msg::k_ev_encerramento, 1},
  {Model::mdfe, "110114", "evIncCondutorMDFe",        "evIncCondutorMDFe",        msg::k_ev_condutor,     99},
  {Model::mdfe, "110115", "evIncDFeMDFe",             "evInclusaoDFeMDFe",        msg::k_ev_dfe,          99},
  {Model::mdfe, "110116", "evPagtoOperMDFe",          "evPagtoOperMDFe",          msg::k_ev_pagto,        99},
  {Model::mdfe, "110117", "evConfirmaServMDFe",       "evConfirmaServMDFe",       msg::k_ev_confirma,     99},
  {Model::mdfe, "110118", "evAlteracaoPagtoServMDFe", "evAlteracaoPagtoServMDFe", msg::k_ev_alt_pagto,    99},
};

// Schema of the content of infModal, by its element.
struct ModalSchema { Model model; const char* element; const char* schema; };
// authorise appends the versaoModal attribute and ".xsd" to these stems, so rodo with versaoModal
// 4.00 becomes CTe/cteModalRodoviario_v4.00.xsd.
constexpr ModalSchema k_modal_schemas[] = {
  {Model::cte,  "rodo",       "CTe/cteModalRodoviario_v"},   {Model::cte,  "rodoOS", "CTe/cteModalRodoviarioOS_v"},
  {Model::cte,  "aereo",      "CTe/cteModalAereo_v"},        {Model::cte,  "aquav",  "CTe/cteModalAquaviario_v"},
  {Model::cte,  "ferrov",     "CTe/cteModalFerroviario_v"},  {Model::cte,  "duto",   "CTe/cteModalDutoviario_v"},
  {Model::cte,  "multimodal", "CTe/cteMultiModal_v"},
  {Model::mdfe, "rodo",       "MDFe/mdfeModalRodoviario_v"}, {Model::mdfe, "aereo",  "MDFe/mdfeModalAereo_v"},
  {Model::mdfe, "aquav",      "MDFe/mdfeModalAquaviario_v"}, {Model::mdfe, "ferrov", "MDFe/mdfeModalFerroviario_v"},
};
// clang-format on

const EventType* find_event_type(Model model, const std::string& code) {
  // A linear scan. A null result makes event() answer 629.
  for (const auto& t : k_event_types)
    if (t.model == model && code == t.code) return &t;
  return nullptr;
}

std::pair<int, std::string_view> signature_rejection(const SignatureCheck& check) {
  // An invalid signature gives 297; every other verdict that is not valid gives 298.
  if (check.verdict == SignatureVerdict::invalid) return {297, msg::k_297};
  return {298, msg::k_298};
}

std::string emitter_of(xmlNode* info) {
  xmlNode* emit = child(info, "emit");
  const std::string cnpj = child_text(emit, "CNPJ");
  // The CNPJ is preferred and the CPF is used only when the CNPJ is empty; with neither present,
  // the result is "".
  return cnpj.empty() ? child_text(emit, "CPF") : cnpj;
}

long long number(const std::string& s) {
  try {
    // Empty or unparsable text, or an out-of-range value, gives -1. stoll also accepts a leading
    // numeric prefix, so "12a" yields 12.
    return std::stoll(s);
  } catch (const std::exception&) {
    return -1;
  }
}

// Whether the key's fields agree with the document's own (ide, emit).
bool key_matches_document(const std::string& key, xmlNode* info, bool cte) {
  xmlNode* ide = child(info, "ide");
  const std::string dhEmi = child_text(ide, "dhEmi");
  const std::string aamm = dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : "";
  // Rebuilds the 44-character key from the document: cUF(2), AAMM(4), emitter(14), mod(2),
  // serie(3), number(9), tpEmis(1), code(8), cDV(1). AAMM takes characters 2-3 and 5-6 of dhEmi,
  // so "YYYY-MM..." gives "YYMM". tpEmis and cDV are appended without padding.
  const std::string expected = pad_digits(child_text(ide, "cUF"), 2) + aamm + pad_digits(emitter_of(info), 14) +
                               pad_digits(child_text(ide, "mod"), 2) + pad_digits(child_text(ide, "serie"), 3) +
                               pad_digits(child_text(ide, cte ? "nCT" : "nMDF"), 9) + child_text(ide, "tpEmis") +
                               pad_digits(child_text(ide, cte ? "cCT" : "cMDF"), 8) + child_text(ide, "cDV");
  return expected == key;
}

// Content of the first element `name` in `xml` at or after `from`; "" when absent.
std::string text_after(const std::string& xml, const std::string& name, size_t from = 0) {
  // A plain text search, so only a tag written exactly as "<name>", with no attributes, is found.
  const auto open = xml.find("<" + name + ">", from);
  if (open == std::string::npos) return {};
  const auto start = open + name.size() + 2;
  const auto close = xml.find("</" + name + ">", start);
  return close == std::string::npos ? std::string() : xml.substr(start, close - start);
}

// "[nProt:...][dhAut: ...]" of an authorised document, as the duplicate
// rejections carry them.
// The specific checks of the MDF-e closing and driver inclusion on an open
// manifest (manual, 6.2.3 and 6.3.3); {0, ""} when they pass.
std::pair<int, std::string_view> mdfe_event_rejection(const std::string& code, xmlNode* detail,
                                                      const DocumentRecord& doc) {
  if (code == "110112") {
    const std::string cUF = child_text(detail, "cUF");
    const std::string cMun = child_text(detail, "cMun");
    // A cUF of 99 requires cMun 9999999, and cMun 9999999 requires cUF 99. Any other closing needs
    // cMun to start with the two digits of cUF.
    if (cUF == "99" && cMun != "9999999") return {689, msg::k_mdfe_689};
    if (cUF != "99" && cMun == "9999999") return {461, msg::k_mdfe_461};
    if (cUF != "99" && cMun.compare(0, 2, cUF) != 0) return {614, msg::k_mdfe_614};
    // dtEnc is compared as text against the date part of dhEmi. This works because both are
    // fixed-width year-month-day strings.
    if (doc.dhEmi.size() >= 10 && child_text(detail, "dtEnc") < doc.dhEmi.substr(0, 10))
      return {615, msg::k_mdfe_615};
  }
  if (code == "110114") {
    // A driver may be added only when the modal is unknown (0) or 1, and only with a valid CPF.
    if (doc.modal != 0 && doc.modal != 1) return {644, msg::k_mdfe_644};
    if (!is_valid_cpf(child_text(child(detail, "condutor"), "CPF"))) return {645, msg::k_mdfe_645};
  }
  return {0, {}};
}

std::string authorisation_detail(const DocumentRecord& doc) {
  // dhRecbto is read back from the stored protocol text rather than from a field of its own.
  return "[nProt:" + doc.nProt + "][dhAut: " + text_after(doc.protocolo, "dhRecbto") + "]";
}

} // namespace

// --- Submission and receipt --------------------------------------------------------

std::string Simulator::authorise(Context& c, xmlNode* document, xmlNode* info, const char* models) {
  const bool cte = is_cte(c);
  const std::string prefix = cte ? "CTe" : "MDFe";
  const std::string id = attribute(info, "Id");
  // The key is the Id with its "CTe" or "MDFe" prefix removed. An Id that is no longer than the
  // prefix yields an empty key.
  const std::string key = id.size() > prefix.size() ? id.substr(prefix.size()) : "";
  const std::string tpAmb = child_text(child(info, "ide"), "tpAmb");
  std::string digest;

  // Rejections pass an empty nProt, so they carry neither an Id nor nProt. digest is captured by
  // reference and set only after the signature passes, so any rejection made earlier carries no
  // digVal.
  const auto protocol = [&](int cStat, std::string_view xMotivo, const std::string& nProt) {
    std::string p = std::string("<prot") + prefix + " versao=\"" + escape(c.versao) + "\"><infProt" +
                    (nProt.empty() ? "" : " Id=\"" + prefix + nProt + "\"") + ">";
    p += el("tpAmb", tpAmb) + el("verAplic", ver_aplic()) + el(cte ? "chCTe" : "chMDFe", key) +
         el("dhRecbto", now_brasilia());
    if (!nProt.empty()) p += el("nProt", nProt);
    if (!digest.empty()) p += el("digVal", digest);
    p += el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo) + "</infProt></prot" + prefix + ">";
    return p;
  };

  // Checks that need no state: key, its agreement with the document, modal, signature.
  if (const auto fault = check_access_key(key, models ? models : cte ? "57,67" : "58"); fault != KeyFault::none) {
    const auto [cStat, xMotivo] = key_rejection(c.service.model, fault);
    return protocol(cStat, xMotivo, "");
  }
  if (!key_matches_document(key, info, cte)) return protocol(227, cte ? msg::k_cte_227 : msg::k_mdfe_227, "");
  // The emission instant (its own offset applied) may follow the receipt by
  // at most the servers' clock tolerance.
  if (const auto emitted = utc_instant(child_text(child(info, "ide"), "dhEmi"));
      emitted && *emitted > std::time(nullptr) + k_emission_tolerance_s)
    return protocol(212, cte ? msg::k_cte_212 : msg::k_mdfe_212, "");
  // An infModal whose first child is missing, unknown, or belongs to the other model fails as
  // "unknown modal" with 580. If several table entries matched, the last one would win.
  if (xmlNode* modal_group = child(info, "infModal")) {
    const std::string version = attribute(modal_group, "versaoModal");
    const auto modal = element_children(modal_group);
    const ModalSchema* schema = nullptr;
    for (const auto& m : k_modal_schemas)
      if (m.model == c.service.model && !modal.empty() && local_name(modal.front()) == m.element) schema = &m;
    const std::string file = schema ? std::string(schema->schema) + version + ".xsd" : "";
    const auto v = schema ? m_schemas.validate_element(modal.front(), file) : ValidationResult{false, "unknown modal"};
    if (!v.ok) return protocol(580, reason_with_detail(cte ? msg::k_cte_580 : msg::k_mdfe_580, v.errors), "");
  }
  // The signature is checked over the whole request document, using the document element and its
  // info element.
  const SignatureCheck signature = verify_enveloped(c.doc.get(), document, info);
  if (signature.verdict != SignatureVerdict::valid) {
    const auto [cStat, xMotivo] = signature_rejection(signature);
    return protocol(cStat, xMotivo, "");
  }
  digest = signature.digest_value;
  // The protocol_reject profile turns every document that survives the checks above into a 213.
  if (m_config.profile == Profile::protocol_reject || !certificate_covers(c, emitter_of(info)))
    return protocol(213, cte ? msg::k_cte_213 : msg::k_mdfe_213, "");

  // The stateless checks above run without the lock. The lock is held from here until return,
  // covering the lookup, the numbering and the write.
  std::lock_guard lock(m_state_mutex);
  // The same key is a duplicate (204); the same emitter, model, series and
  // number under another key (another cCT) is a duplicate with a difference in
  // the key (539). Both name the authorisation.
  // A key known only by its EPEC (cStat 0) is authorised now, its event kept.
  const auto old = m_state.document(key);
  if (old && old->cStat != 0)
    return protocol(204, std::string(cte ? msg::k_cte_204 : msg::k_mdfe_204) + " " + authorisation_detail(*old), "");
  // Characters 6 to 33 of the key are emitter, mod, serie and number (14+2+3+9). Two keys that
  // differ only in tpEmis, code or check digit therefore collide here. EPEC-only records (cStat 0)
  // are skipped.
  for (const auto& other : m_state.documents())
    if (other.modelo == c.service.model && other.cStat != 0 && other.chave.size() == 44 &&
        other.chave.substr(6, 28) == key.substr(6, 28))
      return protocol(539, std::string(cte ? msg::k_cte_539 : msg::k_mdfe_539) + " [" + (cte ? "chCTe: " : "chMDFe: ") +
                               other.chave + "]" + authorisation_detail(other), "");
  if (cte) {
    // A CT-e whose emitter (key 6-19), mod (20-21) and serie (22-24) match a voiding, and whose
    // number (25-33) lies in that voiding's inclusive range, gets 206.
    const long long n = number(key.substr(25, 9));
    for (const auto& v : m_state.voidings())
      if (v.cnpj == key.substr(6, 14) && v.mod == number(key.substr(20, 2)) && v.serie == number(key.substr(22, 3)) &&
          n >= v.inicio && n <= v.fim)
        return protocol(206, msg::k_cte_206, "");
  }
  DocumentRecord record;
  if (old) {
    // Events registered before authorisation, such as an EPEC, stay with the record once it
    // becomes authorised.
    record.eventos = old->eventos;
    record.eventos_chaves = old->eventos_chaves;
  }
  record.chave = key;
  record.modelo = c.service.model;
  record.tpAmb = tpAmb == "1" ? 1 : 2;
  record.emitente = emitter_of(info);
  record.cStat = 100;
  record.xMotivo = std::string(cte ? msg::k_cte_100 : msg::k_mdfe_100);
  // Kind '1' is used for CT-e and '9' for MDF-e, and the state code comes from the key's first two
  // digits. The counter advances even if put_document then throws.
  record.nProt = m_state.next_protocol(cte ? '1' : '9', std::stoi(key.substr(0, 2)));
  record.protocolo = protocol(100, record.xMotivo, record.nProt);
  // A missing or unparsable modal gives -1, which is clamped to 0, meaning unknown.
  record.modal = static_cast<int>(std::max(0LL, number(child_text(child(info, "ide"), "modal"))));
  record.dhEmi = child_text(child(info, "ide"), "dhEmi");
  // Stored for CT-e only; event() checks taker events against it.
  if (cte) record.tomador = taker_of(info);
  m_state.put_document(record);
  return record.protocolo;
}

std::string Simulator::submission(Context& c) {
  const bool cte = is_cte(c);
  std::vector<std::string> protocols;
  // Documents are authorised one by one in batch order, and other child elements are ignored. A
  // batch without any documents still gets a receipt, with no protocols in it.
  for (xmlNode* document : element_children(c.root))
    if (local_name(document) == (cte ? "CTe" : "MDFe"))
      protocols.push_back(authorise(c, document, child(document, cte ? "infCte" : "infMDFe")));
  ReceiptRecord receipt;
  receipt.modelo = c.service.model;
  receipt.tpAmb = c.tpAmb == "1" ? 1 : 2;
  receipt.cUF = std::stoi(c.cUF);
  receipt.protocolos = std::move(protocols);
  {
    std::lock_guard lock(m_state_mutex);
    // The receipt number comes from a separate locking of the mutex, after each document has been
    // authorised under its own locking.
    receipt.nRec = m_state.next_receipt(receipt.cUF);
    m_state.put_receipt(receipt);
  }
  // The answer is always 103 with the receipt number. The per-document results are available only
  // through receipt().
  return submission_answer(c, 103, cte ? msg::k_cte_103 : msg::k_mdfe_103, receipt.nRec);
}

std::string Simulator::submission_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nRec) {
  const char* root = is_cte(c) ? "retEnviCte" : "retEnviMDFe";
  std::string out = open_root(root, c.versao, c.service.model);
  out += el("tpAmb", c.tpAmb) + el("cUF", c.cUF) + el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) +
         el("xMotivo", xMotivo);
  // infRec appears only with a receipt number; submission always passes one.
  if (!nRec.empty()) out += "<infRec>" + el("nRec", nRec) + el("dhRecbto", now_brasilia()) + el("tMed", "1") + "</infRec>";
  return out + "</" + root + ">";
}

namespace {
// The models each CT-e document element is authorised under.
const char* cte_models_of(std::string_view root) {
  // CTeOS is checked against model 67 and GTVe against 64; every other root is checked against 57.
  if (root == "CTeOS") return "67";
  if (root == "GTVe") return "64";
  return "57";
}
} // namespace

std::string Simulator::submission_sync(Context& c) {
  // The message is the document itself (already checked against its
  // schema): a CTeOS of 3.00, a CT-e 4.00 document (CTe, CTeOS, GTVe,
  // CTeSimp) or an MDFe.
  if (is_cte(c))
    return submission_sync_answer(c, 0, {}, authorise(c, c.root, child(c.root, "infCte"), cte_models_of(c.service.root)));
  return submission_sync_answer(c, 0, {}, authorise(c, c.root, child(c.root, "infMDFe")));
}

std::string Simulator::submission_sync_answer(Context& c, int cStat, std::string_view xMotivo,
                                            const std::string& protocol) {
  // Without a protocol the answer's status is the request's refusal; with
  // one, the answer repeats the document's status.
  std::string status = el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo);
  if (!protocol.empty()) {
    // Returns the text between the first <tag> and its closing tag. The protocol
    // <cStat>100</cStat> yields "100".
    const auto text = [&](const std::string& tag) {
      const auto open = protocol.find("<" + tag + ">");
      const auto close = protocol.find("</" + tag + ">", open);
      return open == std::string::npos ? std::string() : protocol.substr(open + tag.size() + 2, close - open - tag.size() - 2);
    };
    // Both already escaped in the protocol's text.
    status = "<cStat>" + text("cStat") + "</cStat><xMotivo>" + text("xMotivo") + "</xMotivo>";
  }
  // ret + the document element: retCTe, retCTeOS, retGTVe, retCTeSimp, retMDFe.
  const std::string root = "ret" + std::string(c.service.root);
  std::string out = open_root(root, c.versao, c.service.model);
  out += el("tpAmb", c.tpAmb) + el("cUF", c.cUF) + el("verAplic", ver_aplic()) + status + protocol;
  return out + "</" + root + ">";
}

std::string Simulator::receipt(Context& c) {
  const bool cte = is_cte(c);
  const std::string nRec = child_text(c.root, "nRec");
  std::optional<ReceiptRecord> record;
  {
    std::lock_guard lock(m_state_mutex);
    // Each query of a known receipt of the same model increments consultas and saves it before the
    // answer is chosen.
    record = m_state.receipt(nRec);
    if (record && record->modelo == c.service.model) {
      ++record->consultas;
      m_state.put_receipt(*record);
    }
  }
  // A receipt of the other model is answered as unknown (106) and is not counted.
  if (!record || record->modelo != c.service.model)
    return receipt_answer(c, 106, cte ? msg::k_cte_106 : msg::k_mdfe_106, nRec, {});
  // With the processing profile and pending N, the first N queries get 105 and query N+1 gets 104.
  // With pending 2, consultas 1 and 2 answer 105 and consultas 3 answers 104.
  if (m_config.profile == Profile::processing && record->consultas <= m_config.pending)
    return receipt_answer(c, 105, cte ? msg::k_cte_105 : msg::k_mdfe_105, nRec, {});
  return receipt_answer(c, 104, cte ? msg::k_cte_104 : msg::k_mdfe_104, nRec, record->protocolos);
}

std::string Simulator::receipt_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nRec,
                                      const std::vector<std::string>& protocols) {
  const char* root = is_cte(c) ? "retConsReciCTe" : "retConsReciMDFe";
  std::string out = open_root(root, c.versao, c.service.model);
  // nRec is echoed only when it has exactly 15 characters. Otherwise it is replaced by pad_digits
  // of an empty string at width 15.
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("nRec", nRec.size() == 15 ? nRec : pad_digits("", 15)) +
         el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo) + el("cUF", c.cUF);
  // The stored protocols are already serialised text and are appended unchanged, in batch order.
  for (const auto& p : protocols) out += p;
  return out + "</" + root + ">";
}

// --- Events ------------------------------------------------------------------------

std::string Simulator::event(Context& c) {
  const bool cte = is_cte(c);
  xmlNode* info = child(c.root, "infEvento");
  const std::string key = child_text(info, cte ? "chCTe" : "chMDFe");
  const std::string code = child_text(info, "tpEvento");
  const std::string seq = child_text(info, "nSeqEvento");
  std::string author = child_text(info, "CNPJ");
  // A CPF author is padded to 14 characters so it can be compared with the emitter field at key
  // positions 6-19.
  if (author.empty()) author = pad_digits(child_text(info, "CPF"), 14);

  // The order of checks is: type, detail element, detail schema, Id, key, signature, certificate,
  // then the checks that need state under the lock. Each check returns at the first failure.
  const EventType* type = find_event_type(c.service.model, code);
  if (!type) return event_answer(c, 629, msg::k_629, "");
  xmlNode* detail_group = child(info, "detEvento");
  const auto details = element_children(detail_group);
  if (details.empty() || local_name(details.front()) != type->element)
    return event_answer(c, 630, reason_with_detail(msg::k_630, std::string("expected ") + type->element), "");
  const std::string schema =
      std::string(cte ? "CTe/" : "MDFe/") + type->schema + "_v" + attribute(detail_group, "versaoEvento") + ".xsd";
  if (const auto v = m_schemas.validate_element(details.front(), schema); !v.ok)
    return event_answer(c, 630, reason_with_detail(msg::k_630, v.errors), "");
  // CT-e 4.00 writes nSeqEvento in three digits.
  const bool v400 = cte && c.versao == "4.00";
  // The Id must be "ID" + tpEvento + key + nSeqEvento, with nSeqEvento padded to 3 digits for CT-e
  // 4.00 and to 2 otherwise.
  if (attribute(info, "Id") != "ID" + code + key + pad_digits(seq, v400 ? 3 : 2))
    return event_answer(c, 628, msg::k_628, "");
  if (v400) {
    // The state that receives the event is the key's (an EPEC's is the
    // contingency server's, which the schema and the routing decide).
    if (code != "110113" && pad_digits(child_text(info, "cOrgao"), 2) != key.substr(0, 2))
      return event_answer(c, 677, msg::k_cte_677, "");
    // A key whose model the event type does not take gives 732 when only 57 is allowed, 721 when
    // only 67 is allowed, and 595 for any other list.
    const std::string models = type->models;
    if (const auto fault = check_access_key(key, models.c_str()); fault == KeyFault::model)
      return event_answer(c, models == "57" ? 732 : models == "67" ? 721 : 595,
                          models == "57" ? msg::k_cte_732 : models == "67" ? msg::k_cte_721 : msg::k_cte_595_57_67, "");
  }
  // The general key check takes the broader model list: 57, 67 and 64 for CT-e 4.00, 57 and 67 for
  // older CT-e, and 58 for MDF-e.
  if (const auto fault = check_access_key(key, cte ? (v400 ? "57,67,64" : "57,67") : "58"); fault != KeyFault::none) {
    const auto [cStat, xMotivo] = key_rejection(c.service.model, fault);
    return event_answer(c, cStat, xMotivo, "");
  }
  if (const auto signature = verify_enveloped(c.doc.get(), c.root, info); signature.verdict != SignatureVerdict::valid) {
    const auto [cStat, xMotivo] = signature_rejection(signature);
    return event_answer(c, cStat, xMotivo, "");
  }

  if (!certificate_covers(c, author)) return event_answer(c, 213, cte ? msg::k_cte_213 : msg::k_mdfe_213, "");
  // For MDF-e, the author's CPF or CNPJ check digits must be valid as well, or the answer is 627.
  if (!cte && !(child_text(info, "CNPJ").empty() ? is_valid_cpf(child_text(info, "CPF")) : is_valid_cnpj(author)))
    return event_answer(c, 627, msg::k_mdfe_627, "");

  // The lock is held until return, so the duplicate check and the registration cannot interleave
  // with another request.
  std::lock_guard lock(m_state_mutex);
  auto doc = m_state.document(key);
  // The EPEC precedes its CT-e: taken by a contingency server only, for a
  // key of emission type 4 whose number has no CT-e yet (manual 4.00, 6.1.1).
  if (v400 && code == "110113") {
    if (!c.contingency) return event_answer(c, 653, msg::k_cte_653, "");
    if (key[34] != '4') return event_answer(c, 680, msg::k_cte_680, "");
    // Any non-placeholder CT-e with the same emitter, model, series and number already blocks an
    // EPEC.
    for (const auto& other : m_state.documents())
      if (other.modelo == Model::cte && other.cStat != 0 && other.chave.substr(6, 28) == key.substr(6, 28))
        return event_answer(c, 638, msg::k_cte_638, "");
    if (!doc) {
      // A new placeholder with cStat 0. It is saved only if the event passes every check below,
      // through put_document at the end.
      doc = DocumentRecord{};
      doc->chave = key;
      doc->tpAmb = c.tpAmb == "1" ? 1 : 2;
      doc->emitente = key.substr(6, 14);
      doc->cStat = 0;
    }
  }
  // This catches an unknown key, a key of the other model, or a key known only by its EPEC when
  // the event is not itself an EPEC. A repeated EPEC on an existing placeholder passes.
  if (!doc || doc->modelo != c.service.model || (doc->cStat == 0 && code != "110113"))
    return event_answer(c, 217, cte ? msg::k_cte_217 : msg::k_mdfe_217, "");
  // The taker's events come from the taker the CT-e names; the others from its emitter.
  if (v400 && type->taker) {
    if (doc->tomador.empty() || pad_digits(doc->tomador, 14) != author) return event_answer(c, 755, msg::k_cte_755, "");
  } else if (author != key.substr(6, 14)) {
    return event_answer(c, 632, cte ? msg::k_cte_632 : msg::k_mdfe_632, "");
  }
  // Parsing the sequence numerically makes "01" and "1" the same event, 110111-1. A non-numeric
  // sequence becomes -1.
  const std::string event_key = code + "-" + std::to_string(number(seq));
  if (const auto it = std::find(doc->eventos_chaves.begin(), doc->eventos_chaves.end(), event_key);
      it != doc->eventos_chaves.end()) {
    // Named by the registered event's protocol and time, from its answer part.
    const std::string& proc = doc->eventos[static_cast<size_t>(it - doc->eventos_chaves.begin())];
    const size_t answer_part = proc.find(cte ? "<retEventoCTe" : "<retEventoMDFe");
    // The search starts at the stored answer part, so the nProt inside the request's own detail (a
    // cancellation names one) is not the one reported.
    const size_t from = answer_part == std::string::npos ? 0 : answer_part;
    return event_answer(c, 631,
                        std::string(msg::k_631) + " [nProt:" + text_after(proc, "nProt", from) +
                            "][dhRegEvento: " + text_after(proc, "dhRegEvento", from) + "]",
                        "");
  }
  // The limit applies to every MDF-e event but only to CT-e from layout 4.00 on. Since this runs
  // after the duplicate check, a repeated registration gets 631 rather than 636.
  if ((!cte || v400) && type->max_seq > 0 && number(seq) > type->max_seq)
    return event_answer(c, 636, cte ? msg::k_cte_636 : msg::k_mdfe_636, "");
  // A cancelled document rejects further events with 218, and a closed MDF-e rejects them with
  // 609. A repeated cancellation has already been answered with 631 above.
  if (doc->cStat == 101) return event_answer(c, 218, cte ? msg::k_cte_218 : msg::k_mdfe_218, "");
  if (doc->cStat == 132) return event_answer(c, 609, msg::k_mdfe_609, "");
  const bool cancels = code == "110111";
  const bool closes = !cte && code == "110112";
  if (v400) {
    // A Verdict with cStat 0 means every CT-e 4.00 rule passed.
    if (const Verdict v = cte400_event_rules(code, details.front(), *doc); v.cStat != 0)
      return event_answer(c, v.cStat, v.xMotivo, "");
  }
  // Every MDF-e detail that names the manifest's protocol must name its own.
  if ((cancels || closes || (!cte && child(details.front(), "nProt"))) &&
      child_text(details.front(), "nProt") != doc->nProt)
    return event_answer(c, 222, cte ? msg::k_cte_222 : msg::k_mdfe_222, "");
  if (!cte) {
    if (const auto [cStat, xMotivo] = mdfe_event_rejection(code, details.front(), *doc); cStat != 0)
      return event_answer(c, cStat, xMotivo, "");
  }

  const std::string cOrgao = child_text(info, "cOrgao");
  // The protocol's state code comes from cOrgao. A missing, non-numeric or zero cOrgao gives 0.
  const std::string nProt = m_state.next_protocol(cte ? '1' : '9', number(cOrgao) > 0 ? static_cast<int>(number(cOrgao)) : 0);
  // The success answer is built once, then returned to the caller and stored inside procEvento as
  // well.
  const std::string answer = event_answer(c, 135, cte ? msg::k_135_cte : msg::k_135_mdfe, nProt);
  const std::string proc = cte ? "procEventoCTe" : "procEventoMDFe";
  // Takes everything after the answer's first '>' up to its last '<'. This drops the opening root
  // tag and the final closing tag, so the content can be rewrapped in a retEvento element that has
  // only a versao attribute.
  const std::string answer_element = answer.substr(answer.find('>') + 1, answer.rfind('<') - answer.find('>') - 1);
  const std::string ret = cte ? "retEventoCTe" : "retEventoMDFe";
  // The stored text is the signed request followed by its answer. eventos and eventos_chaves grow
  // together to stay parallel.
  doc->eventos.push_back(open_root(proc, c.versao, c.service.model) + node_to_string(c.doc.get(), c.root) + "<" + ret +
                         " versao=\"" + escape(c.versao) + "\">" + answer_element + "</" + ret + "></" + proc + ">");
  doc->eventos_chaves.push_back(event_key);
  // Only cancellation (to 101) and MDF-e closing (to 132) change the status. An EPEC placeholder
  // keeps cStat 0 until authorise replaces it.
  if (cancels) {
    doc->cStat = 101;
    doc->xMotivo = std::string(cte ? msg::k_cte_101 : msg::k_mdfe_101);
  } else if (closes) {
    doc->cStat = 132;
    doc->xMotivo = std::string(msg::k_mdfe_132);
  }
  m_state.put_document(*doc);
  return answer;
}

std::string Simulator::event_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nProt) {
  const bool cte = is_cte(c);
  const char* root = cte ? "retEventoCTe" : "retEventoMDFe";
  xmlNode* info = child(c.root, "infEvento");
  const std::string key = child_text(info, cte ? "chCTe" : "chMDFe");
  const std::string code = child_text(info, "tpEvento");
  std::string cOrgao = child_text(info, "cOrgao");
  // Without cOrgao in the request, the answer names the request's cUF.
  if (cOrgao.empty()) cOrgao = c.cUF;

  std::string out = open_root(root, c.versao, c.service.model);
  out += std::string("<infEvento") + (nProt.empty() ? "" : " Id=\"ID" + nProt + "\"") + ">";
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("cOrgao", cOrgao) + el("cStat", std::to_string(cStat)) +
         el("xMotivo", xMotivo);
  // The key is echoed only when it has the full 44 characters.
  if (key.size() == 44) out += el(cte ? "chCTe" : "chMDFe", key);
  // The event fields appear only for a registration, which is the only call that passes an nProt.
  if (!nProt.empty()) {
    const EventType* type = find_event_type(c.service.model, code);
    out += el("tpEvento", code) + el("xEvento", type ? type->description : msg::k_ev_cancelamento) +
           el("nSeqEvento", child_text(info, "nSeqEvento")) + el("dhRegEvento", now_brasilia()) + el("nProt", nProt);
  }
  return out + "</infEvento></" + root + ">";
}

// --- CT-e number voiding -------------------------------------------------------------

std::string Simulator::voiding(Context& c) {
  xmlNode* info = child(c.root, "infInut");
  VoidingRecord v;
  v.id = attribute(info, "Id");
  v.cnpj = child_text(info, "CNPJ");
  // number() maps unparsable fields to -1, which then fails the comparisons below.
  v.mod = static_cast<int>(number(child_text(info, "mod")));
  v.serie = static_cast<int>(number(child_text(info, "serie")));
  v.ano = static_cast<int>(number(child_text(info, "ano")));
  v.inicio = number(child_text(info, "nCTIni"));
  v.fim = number(child_text(info, "nCTFin"));
  v.tpAmb = c.tpAmb == "1" ? 1 : 2;
  v.cUF = static_cast<int>(number(child_text(info, "cUF")));
  // The Id must be "ID" + cUF(2) + CNPJ + mod(2) + serie(3) + nCTIni(9) + nCTFin(9). ano is not
  // part of it. A mismatch gives 227.
  const std::string expected = "ID" + pad_digits(child_text(info, "cUF"), 2) + v.cnpj + pad_digits(child_text(info, "mod"), 2) +
                               pad_digits(child_text(info, "serie"), 3) + pad_digits(child_text(info, "nCTIni"), 9) +
                               pad_digits(child_text(info, "nCTFin"), 9);
  if (v.id != expected) return voiding_answer(c, 227, msg::k_cte_227, nullptr);
  if (const auto signature = verify_enveloped(c.doc.get(), c.root, info); signature.verdict != SignatureVerdict::valid) {
    const auto [cStat, xMotivo] = signature_rejection(signature);
    return voiding_answer(c, cStat, xMotivo, nullptr);
  }
  // A reversed range such as 20 to 10 gives 224.
  if (v.inicio > v.fim) return voiding_answer(c, 224, msg::k_cte_224, nullptr);
  if (!certificate_covers(c, v.cnpj)) return voiding_answer(c, 213, msg::k_cte_213, nullptr);

  std::lock_guard lock(m_state_mutex);
  for (const auto& old : m_state.voidings()) {
    // Only earlier voidings with the same CNPJ, model, series and environment are compared.
    if (old.cnpj != v.cnpj || old.mod != v.mod || old.serie != v.serie || old.tpAmb != v.tpAmb) continue;
    // The same range in the same year is a repeat and gives 682. The same range in another year
    // falls through to the overlap test and gives 256.
    if (old.inicio == v.inicio && old.fim == v.fim && old.ano == v.ano)
      return voiding_answer(c, 682, msg::k_cte_682, nullptr);
    // Inclusive ranges [a,b] and [c,d] overlap when a <= d and c <= b, so 10-20 and 20-30 overlap
    // at 20.
    if (old.inicio <= v.fim && v.inicio <= old.fim) return voiding_answer(c, 256, msg::k_cte_256, nullptr);
  }
  for (const auto& doc : m_state.documents()) {
    // The CNPJ is key positions 6-19, mod is 20-21, serie is 22-24 and the number is 25-33. Any
    // stored CT-e in the range blocks the voiding with 241, whatever its status.
    if (doc.modelo != Model::cte || doc.chave.substr(6, 14) != v.cnpj) continue;
    const long long n = number(doc.chave.substr(25, 9));
    if (number(doc.chave.substr(20, 2)) == v.mod && number(doc.chave.substr(22, 3)) == v.serie && n >= v.inicio &&
        n <= v.fim)
      return voiding_answer(c, 241, msg::k_cte_241, nullptr);
  }
  // The protocol is numbered under the voiding's own cUF, not the request header's.
  v.nProt = m_state.next_protocol('1', v.cUF);
  v.dhRecbto = now_brasilia();
  m_state.add_voiding(v);
  return voiding_answer(c, 102, msg::k_cte_102, &v);
}

std::string Simulator::voiding_answer(Context& c, int cStat, std::string_view xMotivo, const VoidingRecord* done) {
  xmlNode* info = child(c.root, "infInut");
  std::string out = open_root("retInutCTe", c.versao, Model::cte);
  // The Id and the echoed fields appear only for an accepted voiding. ano, mod, serie and the
  // range are copied as the request wrote them.
  out += std::string("<infInut") + (done ? " Id=\"ID" + done->nProt + "\"" : "") + ">";
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo) +
         el("cUF", c.cUF);
  if (done) {
    out += el("ano", child_text(info, "ano")) + el("CNPJ", done->cnpj) + el("mod", child_text(info, "mod")) +
           el("serie", child_text(info, "serie")) + el("nCTIni", child_text(info, "nCTIni")) +
           el("nCTFin", child_text(info, "nCTFin")) + el("dhRecbto", done->dhRecbto) + el("nProt", done->nProt);
  }
  return out + "</infInut></retInutCTe>";
}

// --- MDF-e open manifests --------------------------------------------------------------

std::string Simulator::open_manifests(Context& c) {
  const std::string cnpj = child_text(c.root, "CNPJ");
  // The emitter is the CNPJ, or the CPF when no CNPJ is given.
  const std::string emitter = cnpj.empty() ? child_text(c.root, "CPF") : cnpj;
  // The emitter's check digits (numeric or alphanumeric CNPJ, CPF), then its
  // CNPJ base against the client certificate's (manual, rules L02 and L03).
  if (!(cnpj.empty() ? is_valid_cpf(emitter) : is_valid_cnpj(emitter)))
    return open_manifests_answer(c, 207, msg::k_207, {});
  // The certificate is checked only for a CNPJ emitter; a CPF emitter skips this check.
  if (!cnpj.empty() && !certificate_covers(c, cnpj))
    return open_manifests_answer(c, 213, msg::k_mdfe_213, {});
  std::vector<DocumentRecord> open;
  {
    std::lock_guard lock(m_state_mutex);
    // A manifest is open when it is an MDF-e with cStat 100, so cancelled (101), closed (132) and
    // EPEC-placeholder records are excluded. tpAmb is compared as text, so a stored 2 matches only
    // the request value "2".
    for (const auto& doc : m_state.documents())
      if (doc.modelo == Model::mdfe && doc.cStat == 100 && doc.emitente == emitter &&
          std::to_string(doc.tpAmb) == c.tpAmb)
        open.push_back(doc);
  }
  // 112 means no open manifest and 111 means at least one. The manifests are listed in chave
  // order, as documents() returns them.
  if (open.empty()) return open_manifests_answer(c, 112, msg::k_mdfe_112_naoenc, open);
  return open_manifests_answer(c, 111, msg::k_mdfe_111_naoenc, open);
}

std::string Simulator::open_manifests_answer(Context& c, int cStat, std::string_view xMotivo,
                                             const std::vector<DocumentRecord>& open) {
  std::string out = open_root("retConsMDFeNaoEnc", c.versao, Model::mdfe);
  out += el("tpAmb", c.tpAmb) + el("verAplic", ver_aplic()) + el("cStat", std::to_string(cStat)) + el("xMotivo", xMotivo) +
         el("cUF", c.cUF);
  for (const auto& doc : open) out += "<infMDFe>" + el("chMDFe", doc.chave) + el("nProt", doc.nProt) + "</infMDFe>";
  return out + "</retConsMDFeNaoEnc>";
}

} // namespace sim
