#pragma once
// Small libxml2 helpers of the simulator: safe parsing, navigation by local
// name, text values, serialisation and escaping for the answers it writes.

#include "dfe/xml/xml_ptr.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using dfe::xml::XmlDocPtr;

// Raised when a text is not well-formed XML.
struct XmlParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses `text` without network access, DTD loading or entity substitution.
// Throws XmlParseError with libxml2's first message.
XmlDocPtr parse_xml(std::string_view text);

// Local name and namespace URI of an element ("" when it has none).
std::string local_name(const xmlNode* node);
std::string namespace_of(const xmlNode* node);

// The element children of `parent`, in order.
std::vector<xmlNode*> element_children(const xmlNode* parent);
// First element child with this local name, or nullptr.
xmlNode* child(const xmlNode* parent, std::string_view name);
// First element with this local name in the subtree below `root` (itself included).
xmlNode* find_descendant(xmlNode* root, std::string_view name);
// Every element with this local name in the subtree, in document order.
std::vector<xmlNode*> find_all(xmlNode* root, std::string_view name);

// Text content of an element (trimmed), "" for nullptr.
std::string text_of(const xmlNode* node);
// Text of the first child element named `name`, "" when absent.
std::string child_text(const xmlNode* parent, std::string_view name);
// Value of an attribute without namespace, "" when absent.
std::string attribute(const xmlNode* node, const char* name);

// The element written as XML text (no declaration, no added formatting).
std::string node_to_string(xmlDoc* doc, xmlNode* node);

// A new document whose root is a deep copy of `node`, with the namespace
// declarations it uses, as if the element had been sent alone.
XmlDocPtr standalone_copy(xmlNode* node);

// Escapes &, <, >, " for element text and attribute values.
std::string escape(std::string_view text);

// "<name>escaped text</name>"
std::string el(std::string_view name, std::string_view text);

} // namespace sim
