#include "dfe/xml/interpretar.hpp"

#include "dfe/xml/libxml_init.hpp"
#include "util/codepage.hpp"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace dfe::xml {
namespace {

// What the parse met besides the document, kept in the context's _private.
struct TOcorrencias {
  bool dtd = false;
  bool limite = false; // a limit of the parser (a text over 10 MB, memory)
  long elementos = 0;
};

// SAX start of a DOCTYPE: stop at once, before its internal subset (entity
// declarations) is read, and mark the parse as refused.
void recusar_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (ctxt->_private) static_cast<TOcorrencias*>(ctxt->_private)->dtd = true;
  xmlStopParser(ctxt);
}

// SAX start of an element: counted, and the parse stopped past the bound, so
// that a body of tiny elements cannot grow a tree tens of times its size.
void contar_elemento(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                     int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                     const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (++static_cast<TOcorrencias*>(ctxt->_private)->elementos > k_maximo_elementos) {
    xmlStopParser(ctxt);
    return;
  }
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                        attributes);
}

// Structured error handler of the parse: notes the limits, whose error a
// later one may replace as the context's last error.
void anotar_erro(void* ctx, xmlErrorPtr e) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (e && e->code == XML_ERR_NO_MEMORY && ctxt && ctxt->_private)
    static_cast<TOcorrencias*>(ctxt->_private)->limite = true;
}

std::string sem_quebra_final(const char* texto) {
  std::string s = texto ? texto : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// xmlInputReadCallback over the rest of a text (a std::string_view).
int ler_trecho(void* contexto, char* destino, int tamanho) {
  auto* resto = static_cast<std::string_view*>(contexto);
  const std::size_t n = std::min(resto->size(), static_cast<std::size_t>(tamanho < 0 ? 0 : tamanho));
  std::memcpy(destino, resto->data(), n);
  resto->remove_prefix(n);
  return static_cast<int>(n);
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
  TOcorrencias ocorrencias;
  ctxt->_private = &ocorrencias;
  ctxt->sax->internalSubset = recusar_dtd;
  ctxt->sax->serror = anotar_erro;
  ctxt->sax->startElementNs = contar_elemento;
  ctxt->sax->externalSubset = nullptr;
  ctxt->sax->entityDecl = nullptr;
  opcoes &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_HUGE);
  // The parser reads the text in chunks from where it lies and lets go of
  // what it has consumed: a large document is never copied whole into the
  // parser's own buffer (nor into a second, converted one); it is held once
  // more only as the tree.
  // (A byte order mark is dropped here: read in chunks, the text reaches
  // the UTF-8 decoder after libxml2 has looked for one.)
  std::string_view resto = util::strip_bom(texto);
  XmlDocPtr doc{xmlCtxtReadIO(ctxt.get(), ler_trecho, nullptr, &resto, nullptr, "UTF-8",
                              k_safe_parse_options | opcoes)};
  // A limit of the parser (a text over its 10 MB, memory) stops it even when
  // recovering: what it built so far is not the document.
  if (ocorrencias.elementos > k_maximo_elementos) {
    if (erro) *erro = k_elementos_demais;
    return nullptr;
  }
  if (ocorrencias.limite) {
    if (erro) *erro = k_texto_grande_demais;
    return nullptr;
  }
  if (ocorrencias.dtd) {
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
