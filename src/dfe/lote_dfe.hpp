#pragma once
// The small documents of a batch transmission, shared by CT-e and MDF-e:
// the submission answer (retEnviCte / retEnviMDFe), the receipt query
// (consReciCTe / consReciMDFe) and its answer (retConsReciCTe /
// retConsReciMDFe) with the protocols of the batch.

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"
#include "util/datetime.hpp"

#include <string>
#include <vector>

namespace dfe {

// retEnviCte / retEnviMDFe.
struct TretEnvDFe {
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string nRec;
  util::TDateTime dhRecbto = 0;
  int tMed = 0;

  // Reads the answer; false when the text cannot be read. Never throws.
  bool LerXml(const std::string& texto);
};

// consReciCTe / consReciMDFe.
struct TConsReciDFe {
  std::string Modelo = "CTe"; // "CTe" or "MDFe"
  std::string Namespace;      // the model's layout namespace
  std::string Versao = "3.00";
  TTipoAmbiente tpAmb = TTipoAmbiente::taHomologacao;
  std::string nRec;
  xml::TGerador Gerador;

  // Writes the query; true when the generator raised no alert. Never throws.
  bool GerarXML();
  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }
};

// One protocol of a receipt answer (protCTe / protMDFe).
struct TProtDFe {
  std::string XMLprotDFe; // the whole element as received
  std::string Id;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chDFe; // chCTe / chMDFe
  util::TDataHora dhRecbto; // with the offset SEFAZ wrote
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
};

namespace xml {
class TLeitor;
struct TNo;
} // namespace xml

// The protocol element `prot` (protCTe / protMDFe) read with `l`: its infProt,
// the key element "ch" + `modelo`, and `texto`, the element as received.
TProtDFe LerProtocolo(const xml::TLeitor& l, xml::TNo prot, std::string_view modelo, std::string texto);

// retConsReciCTe / retConsReciMDFe.
struct TRetConsReciDFe {
  std::string Modelo = "CTe";
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  std::string nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  std::vector<TProtDFe> ProtDFe; // read only when cStat is 104

  // Reads the answer; false when the text cannot be read. Never throws.
  bool LerXml(const std::string& texto);
};

} // namespace dfe
