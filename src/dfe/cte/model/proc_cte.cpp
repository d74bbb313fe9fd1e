/*
 * Wraps an already written document and its protocol in the processed-document wrapper, using
 * string searches instead of XML parsing. The kind comes from the model digits of the key found
 * after Id="CTe, or from a CTeSimp root when the model is neither 67 nor 64. The layout row for
 * that kind and version gives the root element to cut out and the wrapper's name. root_element
 * takes the text from the first opening of the root through its last closing.
 */
#include "dfe/cte/model/cte_tipos.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"

namespace dfe::cte {
namespace {

// The root element `name` of `doc`: "<name xmlns" (or a bare "<name>" /
// "<name ") through "</name>".
std::string_view root_element(std::string_view doc, const std::string& name) {
  // "<name xmlns" is tried first, then "<name>" and "<name ". For "CTe" none of these forms can
  // match "<CTeOS" or "<CTeSimp".
  std::size_t start = doc.find("<" + name + " xmlns");
  if (start == std::string_view::npos) start = doc.find("<" + name + ">");
  if (start == std::string_view::npos) start = doc.find("<" + name + " ");
  const std::string close = "</" + name + ">";
  // rfind takes the last closing tag, so a same-named element nested inside does not cut the span
  // short.
  const std::size_t end = doc.rfind(close);
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return {};
  return doc.substr(start, end + close.size() - start);
}

} // namespace

std::string TProcCTe::GerarXml(std::string_view xmlDocumento, std::string_view xmlProtocolo, std::string_view versao) {
  std::string chave;
  if (const auto p = xmlDocumento.find("Id=\"CTe"); p != std::string_view::npos) {
    // p + 7 skips the seven characters of Id="CTe. Without a closing quote the key stays empty, so
    // the model is empty and the kind comes from the root.
    const auto q = xmlDocumento.find('"', p + 7);
    chave = std::string(xmlDocumento.substr(p + 7, q == std::string_view::npos ? 0 : q - p - 7));
  }
  const std::string modelo = ExtrairModeloChaveAcesso(chave);
  TTipoDocumentoCTe tipo = modelo == "67"   ? TTipoDocumentoCTe::tdCTeOS
                           : modelo == "64" ? TTipoDocumentoCTe::tdGTVe
                           : !root_element(xmlDocumento, "CTeSimp").empty() ? TTipoDocumentoCTe::tdCTeSimp
                                                                           : TTipoDocumentoCTe::tdCTe;
  bool ok = false;
  const TVersaoCTe v = StrToVersaoCTe(versao, ok);
  // An unreadable versao still looks up the 3.00 rows, so a GTV-e or CT-e Simplificado then
  // throws. The original text is still written into the wrapper's attribute.
  const TLeiauteCTe& leiaute = LeiauteCTe(ok ? v : TVersaoCTe::ve300, tipo);
  const std::string raiz(leiaute.raiz);
  const std::string_view documento = root_element(xmlDocumento, raiz);
  // A document without the row's root element gives an empty result instead of a wrapper.
  if (documento.empty()) return {};
  const std::string wrapper(leiaute.proc);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  out += "<" + wrapper + " versao=\"" + std::string(versao) + "\" xmlns=\"" + k_namespace_cte + "\">";
  out += documento;
  out += xmlProtocolo;
  out += "</" + wrapper + ">";
  return out;
}

} // namespace dfe::cte
