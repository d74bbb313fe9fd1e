#pragma once
// Hand-written parts of the MDF-e model: the signed element's attributes, the
// QR-code supplement, the authorisation protocol and the signature record.
// The generated model (generated/mdfe_model.hpp) holds everything else.

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"
#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe::mdfe {

inline constexpr const char* k_namespace_mdfe = "http://www.portalfiscal.inf.br/mdfe";

// Attributes of infMDFe: `Id` ("MDFe" + access key) and the layout version.
struct TInfMDFe {
  std::string Id;
  double versao = 0;
};

// infMDFeSupl: the text of the QR code printed on the DAMDFE.
struct TInfMDFeSupl {
  std::string qrCodMDFe;
};

// The authorisation protocol (protMDFe/infProt and infFisco). An empty nProt
// means the document has no protocol.
struct TProcMDFe {
  dfe::TTipoAmbiente tpAmb = dfe::TTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chMDFe;
  util::TDataHora dhRecbto; // with the offset SEFAZ wrote
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Id;
  int cMsg = 0;
  std::string xMsg;

  // The mdfeProc wrapper as sent back after an authorisation: the XML
  // declaration, `mdfeProc` with `versao` and the MDF-e namespace, the
  // document's root element (from "<MDFe xmlns" through "</MDFe>") and
  // `xmlProtocolo` as given. Empty when the document holds no root element.
  static std::string GerarXml(std::string_view xmlDocumento, std::string_view xmlProtocolo, std::string_view versao);
};

// Layout version of a model's `versao` (1.00, 3.00); other values give ve100
// and `ok` false.
TVersaoMDFe VersaoMDFe(double versao, bool* ok = nullptr);
TVersaoMDFe StrToVersaoMDFe(std::string_view texto, bool& ok);

} // namespace dfe::mdfe
