#pragma once
// CT-e number-range voiding: the request (inutCTe, layout 3.00) and the
// reader of its answer (retInutCTe).

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"
#include "util/datetime.hpp"

#include <string>

namespace dfe::cte {

class TinutCTe {
public:
  TTipoAmbiente tpAmb = TTipoAmbiente::taHomologacao;
  int cUF = 0;
  int ano = 0; // a year above 2000 is written as year - 2000
  std::string CNPJ;
  int mod = 57;
  int serie = 0;
  int nCTIni = 0;
  int nCTFin = 0;
  std::string xJust;
  std::string Versao = "3.00";
  xml::TSignature signature; // the Signature element is written when its URI is set
  xml::TGerador Gerador;

  // "ID" + cUF(2) + CNPJ digits + mod(2) + serie(3) + nCTIni(9) + nCTFin(9).
  std::string Id() const;

  // Writes inutCTe into Gerador. True when the generator raised no alert;
  // alerts never stop the generation and nothing throws.
  bool GerarXML();
  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }
};

class TRetInutCTe {
public:
  std::string Id; // of the request, when the text holds it
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int mod = 0;
  int serie = 0;
  int nCTIni = 0;
  int nCTFin = 0;
  util::TDateTime dhRecbto = 0;
  std::string nProt;

  // Reads retInutCTe (or, without it, infInut). False when neither is
  // there or the text cannot be read; never throws.
  bool LerXml(const std::string& texto);
};

} // namespace dfe::cte
