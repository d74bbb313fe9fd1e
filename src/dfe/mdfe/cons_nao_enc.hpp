#pragma once
// The query of the manifests an emitter has not closed yet: the request
// (consMDFeNaoEnc) and its answer (retConsMDFeNaoEnc).

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"

#include <string>
#include <vector>

namespace dfe::mdfe {

class TConsMDFeNaoEnc {
public:
  TTipoAmbiente tpAmb = TTipoAmbiente::taHomologacao;
  std::string CNPJCPF; // more than 11 digits: CNPJ (padded to 14); else CPF (padded to 11)
  std::string Versao = "3.00";
  xml::TGerador Gerador;

  // Writes the request, accents kept. True when no alert was raised.
  bool GerarXML();
  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }
};

struct TRetInfMDFeCollectionItem {
  std::string chMDFe;
  std::string nProt;
};

class TRetConsMDFeNaoEnc {
public:
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::vector<TRetInfMDFeCollectionItem> InfMDFe;

  // Reads the answer; false when the text cannot be read. Never throws.
  bool LerXml(const std::string& texto);
};

} // namespace dfe::mdfe
