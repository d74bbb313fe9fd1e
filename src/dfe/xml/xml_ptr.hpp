#pragma once
// Owning aliases for libxml2 handles. Nobody calls a libxml2 free function
// outside this header.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>

namespace dfe::xml {

template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// xmlFree is a macro-like global function pointer; wrap it in a named functor.
struct XmlFree {
  void operator()(void* p) const noexcept { xmlFree(p); }
};

using XmlDocPtr = Owned<xmlDoc, xmlFreeDoc>;
using XmlNodePtr = Owned<xmlNode, xmlFreeNode>; // only for nodes not (yet) in a tree
using XmlCharPtr = std::unique_ptr<xmlChar, XmlFree>;
using XmlBufferPtr = Owned<xmlBuffer, xmlBufferFree>;
using XmlParserCtxtPtr = Owned<xmlParserCtxt, xmlFreeParserCtxt>;
using XmlSchemaParserCtxtPtr = Owned<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt>;
using XmlSchemaPtr = Owned<xmlSchema, xmlSchemaFree>;
using XmlSchemaValidCtxtPtr = Owned<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt>;
using XmlOutputBufferPtr = Owned<xmlOutputBuffer, xmlOutputBufferClose>;
using XmlXPathContextPtr = Owned<xmlXPathContext, xmlXPathFreeContext>;
using XmlXPathObjectPtr = Owned<xmlXPathObject, xmlXPathFreeObject>;

// Parser options for every document from outside the program: no network,
// no external entities or DTD loading, no entity substitution.
inline constexpr int k_safe_parse_options = XML_PARSE_NONET;

} // namespace dfe::xml
