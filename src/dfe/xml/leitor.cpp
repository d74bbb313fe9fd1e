/*
 * Parses an XML text into a libxml2 tree owned by TLeitor and lets callers walk it through TNo
 * handles, which are bare node pointers valid while the reader lives. Element and attribute names
 * match by local name without regard to ASCII case, and text comes back trimmed. The Para*
 * functions turn that text into numbers and date-times and answer 0 rather than fail. The free
 * functions prepare input beforehand: ConverterParaUtf8 fixes encoding and declaration, and
 * DividirDocumentos cuts a text holding several documents into one string each.
 */
#include "dfe/xml/leitor.hpp"

#include "dfe/xml/interpretar.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/xml/messages_gerador.hpp"
#include "dfe/xml/xml_ptr.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <stdexcept>

namespace dfe::xml {

// Owned through m_doc; every TNo handed out points into this tree and dangles once the reader is
// destroyed.
struct TLeitor::Doc {
  XmlDocPtr doc;
};

namespace {

const xmlNode* node(TNo n) { return static_cast<const xmlNode*>(n.p); }

// Matches the element's local name against `name`, ignoring ASCII case; libxml2 keeps the prefix
// apart, so namespaces play no part. Both names must end together, so "NFe" does not match "NFeX".
bool same_name(const xmlNode* n, std::string_view name) {
  const char* local = reinterpret_cast<const char*>(n->name);
  std::size_t i = 0;
  for (; i < name.size(); ++i) {
    const char a = local[i];
    if (a == '\0') return false;
    const char b = name[i];
    if (a != b && (a | 0x20) != (b | 0x20)) return false;
    // Bit 0x20 is the case bit only for letters, but it also separates pairs such as '@' and '`',
    // so a difference in it is accepted only for a letter.
    if (a != b && !((a | 0x20) >= 'a' && (a | 0x20) <= 'z')) return false;
  }
  return local[i] == '\0';
}

// Depth-first over `n` and its following siblings, testing each element before its children, so
// the first hit is the first in document order.
const xmlNode* find(const xmlNode* n, std::string_view name) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (same_name(n, name)) return n;
    if (const xmlNode* hit = find(n->children, name)) return hit;
  }
  return nullptr;
}

int two_digits(std::string_view s, std::size_t pos) {
  if (pos + 2 > s.size()) return -1;
  if (s[pos] < '0' || s[pos] > '9' || s[pos + 1] < '0' || s[pos + 1] > '9') return -1;
  return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

// hh:nn:ss at `pos`; false when absent.
bool time_at(std::string_view s, std::size_t pos, util::DateTimeParts& p) {
  const int h = two_digits(s, pos), m = two_digits(s, pos + 3);
  // On failure `p` is left untouched, so the caller keeps whatever time it already held.
  if (h < 0 || m < 0 || pos + 5 > s.size() || s[pos + 2] != ':') return false;
  // Seconds are optional, and unreadable ones become 0: "14:30" and "14:30:xx" both give 14:30:00.
  const int sec = (pos + 8 <= s.size() && s[pos + 5] == ':') ? two_digits(s, pos + 6) : 0;
  p.hour = h;
  p.minute = m;
  p.second = sec < 0 ? 0 : sec;
  return true;
}

} // namespace

// Parses in recovery mode with libxml2's errors and warnings silenced, so a malformed text is kept
// as far as it recovers; only a missing document or root element throws.
TLeitor::TLeitor(std::string_view xml) : m_doc(std::make_unique<Doc>()) {
  xml = util::strip_bom(util::trim_view(xml));
  m_doc->doc = InterpretarSemDTD(xml, XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!m_doc->doc || !xmlDocGetRootElement(m_doc->doc.get())) throw std::runtime_error(msg::k_xml_invalido);
}

TLeitor::~TLeitor() = default;

TNo TLeitor::Raiz() const { return TNo{xmlDocGetRootElement(m_doc->doc.get())}; }

// Looks at direct children only. A null parent yields a null TNo, so chained Filho calls on a
// missing element stay null instead of failing.
TNo TLeitor::Filho(TNo pai, std::string_view nome) const {
  if (!pai) return {};
  for (const xmlNode* c = node(pai)->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && same_name(c, nome)) return TNo{c};
  return {};
}

std::vector<TNo> TLeitor::Filhos(TNo pai, std::string_view nome) const {
  std::vector<TNo> out;
  if (!pai) return out;
  for (const xmlNode* c = node(pai)->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && same_name(c, nome)) out.push_back(TNo{c});
  return out;
}

std::vector<TNo> TLeitor::Filhos(TNo pai) const {
  std::vector<TNo> out;
  if (!pai) return out;
  for (const xmlNode* c = node(pai)->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(TNo{c});
  return out;
}

// Tests the start element itself, then its descendants in document order; siblings of the start
// element are never visited.
TNo TLeitor::Procurar(std::string_view nome, TNo de) const {
  const xmlNode* start = de ? node(de) : xmlDocGetRootElement(m_doc->doc.get());
  if (!start) return {};
  if (same_name(start, nome)) return TNo{start};
  return TNo{find(start->children, nome)};
}

std::string TLeitor::Nome(TNo no) const { return no ? reinterpret_cast<const char*>(node(no)->name) : ""; }

std::string TLeitor::Texto(TNo no) const {
  if (!no) return {};
  const xmlNode* n = node(no);
  // The common case, a single text or CDATA child, without a copy through libxml2.
  if (n->children && !n->children->next &&
      (n->children->type == XML_TEXT_NODE || n->children->type == XML_CDATA_SECTION_NODE))
    return util::trim(reinterpret_cast<const char*>(n->children->content));
  // xmlNodeGetContent joins the text of all descendants, so <a>x<b>y</b></a> reads as "xy".
  XmlCharPtr text{xmlNodeGetContent(n)};
  return text ? util::trim(reinterpret_cast<const char*>(text.get())) : std::string{};
}

// Takes the first attribute whose local name matches ignoring case; a missing attribute and an
// empty one both read as an empty string.
std::string TLeitor::Atributo(TNo no, std::string_view nome) const {
  if (!no) return {};
  for (const xmlAttr* a = node(no)->properties; a; a = a->next) {
    const std::string_view local = reinterpret_cast<const char*>(a->name);
    if (!util::iequals(local, nome)) continue;
    XmlCharPtr value{xmlNodeListGetString(node(no)->doc, a->children, 1)};
    return value ? util::trim(reinterpret_cast<const char*>(value.get())) : std::string{};
  }
  return {};
}

// Keeps only the digits and skips signs and separators: "1.234" gives 1234, "-5" gives 5, and text
// without digits gives 0. The value saturates at INT_MAX.
int TLeitor::ParaInt(std::string_view texto) {
  long long v = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') continue;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

// Characters after the number are ignored, so "3.5kg" gives 3.5 and "1,5" gives 1; text that does
// not start with a number gives 0.
double TLeitor::ParaDec(std::string_view texto) {
  texto = util::trim_view(texto);
  double v = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  return r.ec == std::errc{} ? v : 0.0;
}

bool DeclaraUtf8Xml(std::string_view xml) {
  const std::string head = util::lower_ascii(xml.substr(0, 50));
  const auto enc = head.find("encoding");
  return enc != std::string::npos && head.find("utf-8", enc) != std::string::npos;
}

namespace {

constexpr std::string_view k_declaracao_utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Length of the XML declaration that opens `t` (0 when there is none): a
// declaration of another encoding no longer holds once converted.
std::size_t tamanho_declaracao(std::string_view t) {
  if (t.rfind("<?xml", 0) != 0) return 0;
  const auto end = t.find("?>");
  return end == std::string_view::npos ? 0 : end + 2;
}

} // namespace

// A text that declares UTF-8 is moved out untouched, and invalid UTF-8 goes to the view overload
// for Windows-1252 conversion. Otherwise the declaration is replaced in place, or inserted at the
// front when absent, as a replace of length 0.
std::string ConverterParaUtf8(std::string&& xml) {
  if (DeclaraUtf8Xml(xml)) return std::move(xml);
  if (!util::is_valid_utf8(xml)) return ConverterParaUtf8(std::string_view(xml));
  // Valid UTF-8: only the declaration changes, in the text's own storage
  // (a large document is never held twice).
  xml.replace(0, tamanho_declaracao(xml), k_declaracao_utf8);
  return std::move(xml);
}

std::string ConverterParaUtf8(std::string_view xml) {
  if (DeclaraUtf8Xml(xml)) return std::string(xml);
  const auto sem_declaracao = [](std::string_view t) { return t.substr(tamanho_declaracao(t)); };
  std::string out(k_declaracao_utf8);
  // Valid UTF-8 is copied once, straight into the result.
  if (util::is_valid_utf8(xml)) {
    const std::string_view corpo = sem_declaracao(xml);
    out.reserve(out.size() + corpo.size());
    return out.append(corpo);
  }
  const std::string text = util::cp1252_to_utf8(xml);
  return out.append(sem_declaracao(text));
}

// Example: with raiz "NFe" and wrappers {"</nfeProc>"}, the text
// "<nfeProc><NFe>..</NFe>..</nfeProc><NFe>..</NFe>" splits into the whole nfeProc, then the bare
// NFe, since the second pass no longer finds the wrapper. A remainder that no longer holds
// "</raiz>" is dropped.
std::vector<std::string> DividirDocumentos(std::string_view texto, std::string_view raiz,
                                           const std::vector<std::string>& wrappers) {
  // Views into `texto`: each document is copied once, into the result.
  std::string_view resto = util::strip_bom(texto);
  std::string sem_declaracao;  // only when the declaration does not open the text
  // The declaration is cut off the view when only blanks precede it. Otherwise it is erased from a
  // copy, so that `resto` still views one contiguous text.
  if (DeclaraUtf8Xml(resto)) {
    const auto start = resto.find("<?");
    const auto end = resto.find("?>", start);
    if (start != std::string_view::npos && end != std::string_view::npos) {
      if (util::trim_view(resto.substr(0, start)).empty()) {
        resto = resto.substr(end + 2);
      } else {
        sem_declaracao.assign(resto);
        sem_declaracao.erase(start, end + 2 - start);
        resto = sem_declaracao;
      }
    }
  }
  const std::string fecha = "</" + std::string(raiz) + ">";
  std::vector<std::string> out;
  while (resto.find(fecha) != std::string_view::npos) {
    std::size_t fim = std::string_view::npos;
    for (const auto& w : wrappers) {
      const auto p = resto.find(w);
      if (p != std::string_view::npos) {
        fim = p + w.size();
        break;
      }
    }
    if (fim == std::string_view::npos) fim = resto.find(fecha) + fecha.size();
    out.emplace_back(util::trim_view(util::strip_bom(util::trim_view(resto.substr(0, fim)))));
    resto = util::trim_view(util::strip_bom(util::trim_view(resto.substr(fim))));
  }
  return out;
}

// Unlike ParaDec, the number must fill the whole trimmed text: "3.00" passes, while "3.00x" and ""
// fail. After a failure `out` may still hold a partially read value.
bool ParaNumero(std::string_view texto, double& out) {
  texto = util::trim_view(texto);
  if (texto.empty()) return false;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), out);
  return r.ec == std::errc{} && r.ptr == texto.data() + texto.size();
}

// The date form is told by the positions of its separators, and a time is read from index 11 only
// after a 'T' or a space at index 10. Other forms, a month outside 1–12 or a day outside 1–31 give
// 0; a bad time leaves just the date.
util::TDateTime TLeitor::ParaDataHora(std::string_view s) {
  s = util::trim_view(s);
  util::DateTimeParts p;
  std::size_t time_pos = 0;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    p.year = two_digits(s, 0) * 100 + two_digits(s, 2);
    p.month = two_digits(s, 5);
    p.day = two_digits(s, 8);
    time_pos = 11;
  } else if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
    p.day = two_digits(s, 0);
    p.month = two_digits(s, 3);
    p.year = two_digits(s, 6) * 100 + two_digits(s, 8);
    time_pos = 11;
  } else {
    return 0;
  }
  if (p.year < 0 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return 0;
  if (s.size() > 10 && (s[10] == 'T' || s[10] == ' ')) time_at(s, time_pos, p);
  return util::EncodeDateTime(p);
}

// The offset is looked for only when the date parsed, the form is ISO with 'T', and text follows
// the seconds; a fraction such as ".123" is skipped first.
util::TDataHora TLeitor::ParaDataHoraFuso(std::string_view s) {
  s = util::trim_view(s);
  util::TDataHora out(ParaDataHora(s));
  // The offset follows the seconds (and their fraction, when written).
  if (out.valor == 0 || s.size() <= 19 || s[10] != 'T') return out;
  std::size_t at = 19;
  if (s[at] == '.')
    for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9';) ++at;
  int minutos = 0;
  // When LerFuso fails, fuso keeps the value the result was built with.
  if (util::LerFuso(s.substr(at), minutos)) out.fuso = minutos;
  return out;
}

void CodigoInvalido(std::string_view tag, std::string_view valor) {
  throw EDFeException(fmt::format(msg::k_codigo_invalido, tag, valor));
}

void CodigoAusente(std::string_view tag) { throw EDFeException(fmt::format(msg::k_codigo_ausente, tag)); }

util::TDateTime TLeitor::ParaHora(std::string_view s) {
  util::DateTimeParts p;
  if (!time_at(util::trim_view(s), 0, p)) return 0;
  // Subtracting the encoding of default parts removes whatever date those parts carry, leaving
  // only the time of day.
  return util::EncodeDateTime(p) - util::EncodeDateTime(util::DateTimeParts{});
}

} // namespace dfe::xml
