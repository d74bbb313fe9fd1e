#pragma once
// The one way documents from outside the program are parsed: libxml2 with
// no network, nothing loaded from outside the text, and no document type
// declaration at all, so no entity is ever declared, loaded or expanded
// (the layouts, SOAP and the tax authority's answers carry none). Memory
// then stays a small multiple of the text.

#include "dfe/xml/xml_ptr.hpp"

#include <string>
#include <string_view>

namespace dfe::xml {

// Elements a document may hold: far above any layout's document or batch
// (a CT-e listing thousands of NF-e keys has tens of thousands), far below
// what a body of tiny elements would make the tree cost.
inline constexpr long k_maximo_elementos = 1'000'000;
inline constexpr const char* k_elementos_demais = "document exceeds the parser's limits (over 1000000 elements)";

// Parses `texto` (UTF-8 unless it declares another encoding) with
// k_safe_parse_options plus `opcoes` (XML_PARSE_RECOVER, XML_PARSE_NOERROR...;
// XML_PARSE_NOENT, XML_PARSE_DTDLOAD and XML_PARSE_HUGE are dropped). Returns
// null when the text is not a document under those options, holds a document
// type declaration, holds more than k_maximo_elementos elements or a single
// text over 10 MB (recovering would keep only the part before it), or is
// larger than libxml2 takes (2 GiB); then `erro`, when given, says why.
// Never throws.
XmlDocPtr InterpretarSemDTD(std::string_view texto, int opcoes, std::string* erro = nullptr);

// The text of InterpretarSemDTD's refusal of a document past the parser's
// limits (a single text over 10 MB).
inline constexpr const char* k_texto_grande_demais = "document exceeds the parser's limits (a text over 10 MB)";

// The text of InterpretarSemDTD's refusal of a document type declaration.
inline constexpr const char* k_dtd_recusada = "DOCTYPE not allowed: entities and DTDs are not accepted";

} // namespace dfe::xml
