#pragma once
// TMDFeW: writes a TMDFe as the XML of its layout (MDF-e 58, layout 3.00):
// access key and Id, mdfeProc wrapper with the protocol, infMDFeSupl with the
// QR text in CDATA, the signature element.

#include "dfe/mdfe/model/generated/mdfe_model.hpp"
#include "dfe/xml/gerador.hpp"

namespace dfe::mdfe {

using dfe::xml::TTagAssinatura;

class TMDFeW {
public:
  explicit TMDFeW(TMDFe& mdfe);

  dfe::xml::TGerador Gerador;
  TTagAssinatura GerarTagAssinatura = TTagAssinatura::taSomenteSeAssinada;
  dfe::xml::TTimeZoneConf TimeZoneConf;
  bool NormatizarMunicipios = false;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;
  int IdCSRT = 0;
  std::string CSRT;

  // Recomputes the access key (drawing cMDF when 0, storing cDV and cMDF
  // back), the Id, and writes the whole document into Gerador. True when no
  // alert was raised; alerts never stop the generation.
  bool GerarXml();

  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }

private:
  TMDFe& m_mdfe;
};

} // namespace dfe::mdfe
