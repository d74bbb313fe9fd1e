#include "dfe/xml/interpretar.hpp"

#include "dfe/xml/libxml_init.hpp"

#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace dfe::xml {
namespace {

// SAX start of a DOCTYPE: stop at once, before its internal subset (entity
// declarations) is read, and mark the parse as refused.
void recusar_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (ctxt->_private) *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

std::string sem_quebra_final(const char* texto) {
  std::string s = texto ? texto : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

} // namespace

XmlDocPtr InterpretarSemDTD(std::string_view texto, int opcoes, std::string* erro) {
  InitializeLibrary();
  if (texto.size() > static_cast<std::size_t>(INT_MAX)) {
    if (erro) *erro = "document too large";
    return nullptr;
  }
  XmlParserCtxtPtr ctxt{xmlNewParserCtxt()};
  if (!ctxt || !ctxt->sax) {
    if (erro) *erro = "xmlNewParserCtxt failed";
    return nullptr;
  }
  bool dtd = false;
  ctxt->_private = &dtd;
  ctxt->sax->internalSubset = recusar_dtd;
  ctxt->sax->externalSubset = nullptr;
  ctxt->sax->entityDecl = nullptr;
  opcoes &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_HUGE);
  XmlDocPtr doc{xmlCtxtReadMemory(ctxt.get(), texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                  k_safe_parse_options | opcoes)};
  if (dtd) {
    if (erro) *erro = k_dtd_recusada;
    return nullptr;
  }
  if (!doc && erro) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    *erro = e && e->message ? sem_quebra_final(e->message) : std::string("empty document");
  }
  return doc;
}

} // namespace dfe::xml
