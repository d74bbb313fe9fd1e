#pragma once
// Hand-written parts of the CT-e model: the signed element's attributes, the
// QR-code supplement, the authorisation protocol and the signature record.
// The generated model (generated/cte_model.hpp) holds everything else.

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"
#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe::cte {

inline constexpr const char* k_namespace_cte = "http://www.portalfiscal.inf.br/cte";
inline constexpr const char* k_gtve_nao_suportado = "GTV-e (modelo 64) não suportado";
inline constexpr const char* k_leiaute_nao_suportado = " não suportado no leiaute ";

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
  util::TDataHora dhRecbto; // with the offset SEFAZ wrote
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Id;
  int cMsg = 0;
  std::string xMsg;

  // The cteProc wrapper as sent back after an authorisation: the XML
  // declaration, the wrapper of the document kind (cteProc, cteOSProc,
  // GTVeProc, cteSimpProc) with `versao` and the CT-e namespace, the
  // document's root element (from "<CTe xmlns" through "</CTe>"; CTeOS,
  // GTVe, CTeSimp) and `xmlProtocolo` as given. The kind is the model in
  // digits 21-22 of the key after `Id="CTe` (CTeSimp when that root is
  // there). Empty when the document holds no root element; throws
  // ECTeException for a kind the layout `versao` does not have.
  static std::string GerarXml(std::string_view xmlDocumento, std::string_view xmlProtocolo, std::string_view versao);
};

// Layout version of a model's `versao` (2.00, 3.00, 4.00); other values give
// ve200 and `ok` false.
TVersaoCTe VersaoCTe(double versao, bool* ok = nullptr);
TVersaoCTe StrToVersaoCTe(std::string_view texto, bool& ok);

} // namespace dfe::cte
