#pragma once
// TCTeR: fills a TCTe from the XML of a CT-e or CT-e OS (bare, or inside its
// cteProc wrapper): the document, its signature values, the QR text and the
// authorisation protocol.

#include "dfe/cte/model/generated/cte_model.hpp"

#include <string_view>

namespace dfe::cte {

class TCTeR {
public:
  explicit TCTeR(TCTe& cte) : m_cte(cte) {}

  // Reads `xml` into the model. Throws ECTeException "Não encontrei o
  // atributo: Id" when infCte has no Id digits, "Não encontrei o atributo:
  // versao" when its version is not a number, and std::runtime_error when the
  // text cannot be parsed at all. Missing or unknown elements keep defaults.
  bool LerXml(std::string_view xml);

private:
  TCTe& m_cte;
};

} // namespace dfe::cte
