/*
 * Wraps libxml2 for the simulator. It parses text into owned documents, finds elements by local
 * name regardless of namespace, reads trimmed text and attributes, serialises nodes, and builds
 * escaped elements. Memory returned by libxml2 is held in the dfe::xml smart pointers, so each
 * helper frees its buffers on return or exception. Nodes passed to and returned by the lookup
 * helpers belong to their document and must not outlive it.
 */
#include "xml_util.hpp"

#include <libxml/xmlerror.h>

#include <cstring>

namespace sim {

namespace {

// Trims only space, tab, CR and LF. An all-whitespace or empty input returns an empty string.
std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

} // namespace

XmlDocPtr parse_xml(std::string_view text) {
  dfe::xml::XmlParserCtxtPtr ctxt{xmlNewParserCtxt()};
  if (!ctxt) throw XmlParseError("xmlNewParserCtxt failed");
  // Library error output is suppressed, and the last error is read from the context afterwards
  // instead.
  XmlDocPtr doc{xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), "request.xml", "UTF-8",
                                  dfe::xml::k_safe_parse_options | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  // A parse that reports no error but yields no root element falls back to the message "empty
  // document".
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    const xmlError* err = xmlCtxtGetLastError(ctxt.get());
    std::string message = err && err->message ? trim(err->message) : std::string("empty document");
    throw XmlParseError(message);
  }
  return doc;
}

std::string local_name(const xmlNode* node) {
  // libxml2 keeps the name without its prefix, so "ns:x" compares as "x".
  return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::string namespace_of(const xmlNode* node) {
  return node && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

std::vector<xmlNode*> element_children(const xmlNode* parent) {
  std::vector<xmlNode*> out;
  if (!parent) return out;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// Searches direct element children only and returns the first match.
xmlNode* child(const xmlNode* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && local_name(c) == name) return c;
  return nullptr;
}

// Depth-first pre-order search that includes root itself, so the first match in document order is
// returned.
xmlNode* find_descendant(xmlNode* root, std::string_view name) {
  if (!root) return nullptr;
  if (root->type == XML_ELEMENT_NODE && local_name(root) == name) return root;
  for (xmlNode* c = root->children; c; c = c->next)
    if (xmlNode* found = find_descendant(c, name)) return found;
  return nullptr;
}

// Walks a sibling chain and recurses into element children only, appending matches in document
// order.
static void collect(xmlNode* node, std::string_view name, std::vector<xmlNode*>& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (local_name(node) == name) out.push_back(node);
    collect(node->children, name, out);
  }
}

std::vector<xmlNode*> find_all(xmlNode* root, std::string_view name) {
  std::vector<xmlNode*> out;
  if (!root) return out;
  if (local_name(root) == name) out.push_back(root);
  collect(root->children, name, out);
  return out;
}

std::string text_of(const xmlNode* node) {
  if (!node) return {};
  // xmlNodeGetContent concatenates the text of all descendants, so nested elements are flattened
  // into a single string.
  dfe::xml::XmlCharPtr content{xmlNodeGetContent(node)};
  return content ? trim(reinterpret_cast<const char*>(content.get())) : std::string();
}

std::string child_text(const xmlNode* parent, std::string_view name) { return text_of(child(parent, name)); }

std::string attribute(const xmlNode* node, const char* name) {
  if (!node) return {};
  // Matches only attributes without a namespace. A missing attribute and an empty one both return
  // "".
  dfe::xml::XmlCharPtr value{xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name))};
  return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

std::string node_to_string(xmlDoc* doc, xmlNode* node) {
  dfe::xml::XmlBufferPtr buffer{xmlBufferCreate()};
  if (!buffer) throw std::runtime_error("xmlBufferCreate failed");
  // Level 0 and format 0 write the node as stored, with no added indentation.
  if (xmlNodeDump(buffer.get(), doc, node, 0, 0) < 0) throw std::runtime_error("xmlNodeDump failed");
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

XmlDocPtr standalone_copy(xmlNode* node) {
  XmlDocPtr doc{xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))};
  if (!doc) throw std::runtime_error("xmlNewDoc failed");
  // The 1 requests a recursive copy of the node and its subtree.
  xmlNode* copy = xmlDocCopyNode(node, doc.get(), 1);
  if (!copy) throw std::runtime_error("xmlDocCopyNode failed");
  xmlDocSetRootElement(doc.get(), copy);
  // Serialise and read again, so that the copy is an ordinary parsed document
  // (attribute types, line numbers) like the one the sender signed.
  dfe::xml::XmlCharPtr text;
  int size = 0;
  {
    xmlChar* raw = nullptr;
    xmlDocDumpMemoryEnc(doc.get(), &raw, &size, "UTF-8");
    text.reset(raw);
  }
  if (!text) throw std::runtime_error("xmlDocDumpMemoryEnc failed");
  // Any parse failure of the re-read text propagates as XmlParseError.
  return parse_xml(std::string_view(reinterpret_cast<const char*>(text.get()), static_cast<size_t>(size)));
}

// The apostrophe is left as is, so the output suits element text and double-quoted attributes.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

// Only the text is escaped. For example, el("cStat","a<b") gives "<cStat>a&lt;b</cStat>", and the
// name is inserted as given.
std::string el(std::string_view name, std::string_view text) {
  std::string out;
  out.append("<").append(name).append(">").append(escape(text)).append("</").append(name).append(">");
  return out;
}

} // namespace sim
