#pragma once
// Hand-written parts of the CT-e model: the signed element's attributes, the
// QR-code supplement, the authorisation protocol and the signature record.
// The generated model (generated/cte_model.hpp) holds everything else.

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"
#include "util/datetime.hpp"

#include <string>

namespace dfe::cte {

inline constexpr const char* k_namespace_cte = "http://www.portalfiscal.inf.br/cte";

// Attributes of infCte: `Id` ("CTe" + access key) and the layout version.
struct TInfCte {
  std::string Id;
  double versao = 0;
};

// infCTeSupl: the text of the QR code printed on the DACTE.
struct TInfCTeSupl {
  std::string qrCodCTe;
};

// The authorisation protocol (protCTe/infProt and infFisco). An empty nProt
// means the document has no protocol.
struct TProcCTe {
  dfe::TTipoAmbiente tpAmb = dfe::TTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chCTe;
  util::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Id;
  int cMsg = 0;
  std::string xMsg;
};

// Layout version of a model's `versao` (2.00, 3.00); other values give ve200
// and `ok` false.
TVersaoCTe VersaoCTe(double versao, bool* ok = nullptr);
TVersaoCTe StrToVersaoCTe(std::string_view texto, bool& ok);

} // namespace dfe::cte
