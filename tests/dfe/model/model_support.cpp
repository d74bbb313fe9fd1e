/*
 * Implements the model-test helpers on libxml2, whose results are held in the XmlDocPtr,
 * XmlCharPtr and XmlBufferPtr wrappers. leaves finds an element by name and flattens its subtree
 * into sorted "path=value" and "path@attr=value" lines, normalising each value. differences
 * compares two such lists as sorted sets. canonical dumps C14N 1.0, and validate runs xmllint in a
 * child process.
 */
#include "model_support.hpp"

#include "dfe/xml/gerador.hpp"
#include "dfe/xml/xml_ptr.hpp"
#include "support/test_support.hpp"
#include "util/text.hpp"

#include <libxml/c14n.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace model_test {
namespace {

using namespace dfe::xml;

// Parses with k_safe_parse_options and gives a null document on failure. Every caller checks for
// that.
XmlDocPtr parse(const std::string& xml) {
  return XmlDocPtr{xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", k_safe_parse_options)};
}

// Depth-first search in document order: each element's subtree is searched before its next
// sibling, and the first match wins. n->name has no prefix, so "ds:Signature" matches "Signature".
xmlNode* find(xmlNode* n, const std::string& name) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (name == reinterpret_cast<const char*>(n->name)) return n;
    if (xmlNode* hit = find(n->children, name)) return hit;
  }
  return nullptr;
}

// A value counts as a number only when from_chars consumes the whole string, so "" and "1.5x" are
// rejected.
bool is_number(const std::string& s, double& v) {
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

// The writer's text filter, an offset-free date-time and a canonical number.
std::string normalise(std::string value, const std::string& path) {
  // Base64 values: line wrapping is not content.
  if (path.find("/Signature/") != std::string::npos) {
    // Inside a signature, only whitespace is removed and no other rule applies.
    std::erase_if(value, [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
    return value;
  }
  TGerador g;
  g.Opcoes.QuebraLinha = ";";
  // CDATA markers are dropped so that a CDATA value equals the writer's escaped text. The value is
  // then trimmed, and a blank value becomes empty.
  value = util::replace_all(util::replace_all(value, "<![CDATA[", ""), "]]>", "");
  const auto first = value.find_first_not_of(" \t\r\n");
  const auto last = value.find_last_not_of(" \t\r\n");
  value = first == std::string::npos ? std::string{} : value.substr(first, last - first + 1);
  // Runs the writer's own filter, then decodes the five entities back. Input and output are then
  // compared as the same plain text.
  std::string v = g.Filtrar(value);
  v = util::replace_all(v, "&amp;", "&");
  v = util::replace_all(v, "&lt;", "<");
  v = util::replace_all(v, "&gt;", ">");
  v = util::replace_all(v, "&quot;", "\"");
  v = util::replace_all(v, "&#39;", "'");
  // A 25-character date-time with a sign at index 19 loses its offset: "2024-03-05T08:09:10-03:00"
  // becomes "2024-03-05T08:09:10".
  if (v.size() == 25 && v[10] == 'T' && (v[19] == '-' || v[19] == '+')) v.resize(19);
  double d = 0;
  // Only short strings of digits and a point are reformatted with %.10g, so "1234.50" and "1234.5"
  // both become "1234.5". "00000042" has no point and keeps its zeros, and "-1.5" is left as it
  // is.
  if (v.size() < 16 && is_number(v, d) && v.find_first_not_of("0123456789.") == std::string::npos &&
      v.find('.') != std::string::npos) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    v = buf;
  }
  return v;
}

// Each attribute becomes one line. An element with element children recurses, dropping any mixed
// text. An element without element children becomes a "path=value" line, which is "path=" when it
// has no text.
void collect(xmlNode* n, const std::string& path, std::vector<std::string>& out) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string p = path + "/" + reinterpret_cast<const char*>(n->name);
    for (xmlAttr* a = n->properties; a; a = a->next) {
      XmlCharPtr value{xmlNodeListGetString(n->doc, a->children, 1)};
      out.push_back(p + "@" + reinterpret_cast<const char*>(a->name) + "=" +
                    normalise(reinterpret_cast<const char*>(value.get()), p));
    }
    bool has_child = false;
    for (xmlNode* c = n->children; c; c = c->next) has_child = has_child || c->type == XML_ELEMENT_NODE;
    if (has_child) {
      collect(n->children, p, out);
    } else {
      XmlCharPtr text{xmlNodeGetContent(n)};
      out.push_back(p + "=" + normalise(text ? reinterpret_cast<const char*>(text.get()) : "", p));
    }
  }
}

// True when the value after the first '=' parses as zero, as "0.00" does. Text such as "ABC" gives
// false.
bool zero_value(const std::string& leaf) {
  const std::string v = leaf.substr(leaf.find('=') + 1);
  double d = 1;
  return is_number(v, d) && d == 0;
}

} // namespace

std::string canonical(const std::string& xml) {
  XmlDocPtr doc = parse(xml);
  if (!doc) return {};
  xmlChar* raw = nullptr;
  // Returns the byte count, or a negative value on failure. raw is owned by out from the next line
  // onward.
  const int n = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &raw);
  const XmlCharPtr out{raw};
  return n >= 0 && out ? std::string(reinterpret_cast<const char*>(out.get()), static_cast<std::size_t>(n)) : "";
}

Validation validate(const std::string& xml, const std::string& schema) {
  test::TempDir dir;
  const auto file = dir.write("doc.xml", xml);
  // Runs xmllint from a fixed path. Exit code 0 means valid, and stderr carries its messages.
  const auto r = test::run_process("/usr/bin/xmllint",
                                   {"--noout", "--schema", (test::shared_dir() / "schemas" / schema).string(),
                                    file.string()});
  return {r.exit_code == 0, r.err};
}

std::string extract_element(const std::string& xml, const std::string& name, const std::string& ns) {
  XmlDocPtr doc = parse(xml);
  xmlNode* n = doc ? find(xmlDocGetRootElement(doc.get()), name) : nullptr;
  if (!n) return {};
  XmlBufferPtr buf{xmlBufferCreate()};
  xmlNodeDump(buf.get(), doc.get(), n, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buf.get())));
  // Give the element its own default namespace declaration.
  const auto end = text.find('>');
  const auto space = text.find(' ');
  const auto cut = std::min(end, space);
  // A namespace is inserted only when no xmlns= occurs inside the start tag.
  if (text.find("xmlns=") == std::string::npos || text.find("xmlns=") > end)
    text.insert(cut, " xmlns=\"" + ns + "\"");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text;
}

std::vector<std::string> leaves(const std::string& xml, const std::string& root) {
  std::vector<std::string> out;
  XmlDocPtr doc = parse(xml);
  if (!doc) return out;
  xmlNode* n = find(xmlDocGetRootElement(doc.get()), root);
  if (!n) return out;
  // The sibling link is cut while collect runs, because collect walks siblings. Only this element
  // is flattened, and the link is put back afterwards.
  xmlNode* saved = n->next;
  n->next = nullptr;
  collect(n, "", out);
  n->next = saved;
  // Sorted because set_difference needs sorted input. A repeated line counts as many times as it
  // occurs.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> differences(const std::string& input, const std::string& output, const std::string& root,
                                     const std::vector<std::string>& ignore) {
  const auto a = leaves(input, root);
  const auto b = leaves(output, root);
  std::vector<std::string> only_a, only_b, out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
  auto ignored = [&](const std::string& x) {
    return std::any_of(ignore.begin(), ignore.end(), [&](const std::string& i) { return x.find(i) != std::string::npos; });
  };
  // Input-only lines whose value is zero are skipped, because the writer omits optional zero
  // amounts.
  for (const auto& x : only_a)
    if (!zero_value(x) && !ignored(x)) out.push_back("- " + x);
  // A group whose optional zero amounts were all left out stays as an empty element.
  auto emptied = [&](const std::string& x) {
    // An output line "path=" counts as emptied when some input line starts with "path/". That is,
    // the input had children there, and the output kept only the bare group.
    if (x.back() != '=') return false;
    const std::string prefix = x.substr(0, x.size() - 1) + "/";
    return std::any_of(a.begin(), a.end(), [&](const std::string& y) { return y.rfind(prefix, 0) == 0; });
  };
  for (const auto& x : only_b)
    if (!ignored(x) && !emptied(x)) out.push_back("+ " + x);
  return out;
}

} // namespace model_test
