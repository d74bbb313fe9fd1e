#pragma once
// TMDFeR: fills a TMDFe from the XML of a MDF-e (bare, or inside its mdfeProc
// wrapper): the document, its signature values, the QR text and the
// authorisation protocol.

#include "dfe/mdfe/model/generated/mdfe_model.hpp"

#include <string_view>

namespace dfe::mdfe {

class TMDFeR {
public:
  explicit TMDFeR(TMDFe& cte) : m_mdfe(cte) {}

  // Reads `xml` into the model. Throws EMDFeException "Não encontrei o
  // atributo: Id" when infMDFe has no Id digits, "Não encontrei o atributo:
  // versao" when its version is not a number, and std::runtime_error when the
  // text cannot be parsed at all. Missing or unknown elements keep defaults.
  bool LerXml(std::string_view xml);

private:
  TMDFe& m_mdfe;
};

} // namespace dfe::mdfe
