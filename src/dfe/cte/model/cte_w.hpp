#pragma once
// TCTeW: writes a TCTe as the XML of its document kind and layout (CT-e,
// CT-e OS, GTV-e, CT-e Simplificado; layouts 3.00 and 4.00, from
// infCte/versao): access key and Id, the processed-document wrapper with the
// protocol, infCTeSupl with the QR text in CDATA, the signature element.

#include "dfe/cte/model/generated/cte_model.hpp"
#include "dfe/xml/gerador.hpp"

namespace dfe::cte {

using dfe::xml::TTagAssinatura;

class TCTeW {
public:
  explicit TCTeW(TCTe& cte);

  dfe::xml::TGerador Gerador;
  TTagAssinatura GerarTagAssinatura = TTagAssinatura::taSomenteSeAssinada;
  dfe::xml::TTimeZoneConf TimeZoneConf;
  bool NormatizarMunicipios = false;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;
  int IdCSRT = 0;
  std::string CSRT;

  // Recomputes the access key (drawing cCT when 0, storing cDV and cCT back),
  // the Id, and writes the whole document into Gerador. True when no alert
  // was raised; alerts never stop the generation. Throws ECTeException for a
  // document kind its layout does not have (GTV-e or CT-e Simplificado in
  // 3.00).
  bool GerarXml();

  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }

private:
  TCTe& m_cte;
};

} // namespace dfe::cte
