/*
 * Builds the mdfeProc text by cutting the MDFe root element out of a signed document and appending
 * the protocol XML unchanged.
 */
#include "dfe/mdfe/model/mdfe_tipos.hpp"

namespace dfe::mdfe {

std::string TProcMDFe::GerarXml(std::string_view xmlDocumento, std::string_view xmlProtocolo,
                                std::string_view versao) {
  // Three opening forms are tried in turn; end + 7 keeps all seven characters of "</MDFe>".
  std::size_t start = xmlDocumento.find("<MDFe xmlns");
  if (start == std::string_view::npos) start = xmlDocumento.find("<MDFe>");
  if (start == std::string_view::npos) start = xmlDocumento.find("<MDFe ");
  const std::size_t end = xmlDocumento.rfind("</MDFe>");
  // Text without an opening, without a closing, or with the closing before the opening gives an
  // empty result.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return {};
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  out += "<mdfeProc versao=\"" + std::string(versao) + "\" xmlns=\"" + k_namespace_mdfe + "\">";
  out += xmlDocumento.substr(start, end + 7 - start);
  out += xmlProtocolo;
  out += "</mdfeProc>";
  return out;
}

} // namespace dfe::mdfe
