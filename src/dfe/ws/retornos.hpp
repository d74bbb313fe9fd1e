#pragma once
// Records read from the answers of the situation query.

#include "util/datetime.hpp"

#include <string>
#include <vector>

namespace dfe::ws {

// The authorisation protocol returned for a document (infProt).
struct TProtocoloDocumento {
  std::string Id;
  int tpAmb = 0;
  std::string verAplic;
  std::string chDFe; // chCTe / chMDFe / chNFe
  util::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
};

// The legacy cancellation record (infCanc).
struct TRetCancelamento {
  int tpAmb = 0;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chDFe;
  util::TDateTime dhRecbto = 0;
  std::string nProt;
};

// One result of an event (retEvento*/infEvento).
struct TRetornoEvento {
  int cStat = 0;
  std::string xMotivo;
  std::string tpEvento;
  int nSeqEvento = 0;
  util::TDateTime dhRegEvento = 0;
  std::string nProt;
};

// One event returned with the situation (procEvento*).
struct TEventoRetornado {
  std::string Xml;      // the procEvento* element as received
  std::string Conteudo; // its content
  std::string Id;       // infEvento Id ("ID" + type + key + sequence)
  int cOrgao = 0;
  std::string CNPJ;
  std::string chDFe;
  util::TDateTime dhEvento = 0;
  std::string tpEvento;
  int nSeqEvento = 0;
  std::string descEvento;
  int cUF = 0; // detail of an MDF-e closing
  int cMun = 0;
  std::vector<TRetornoEvento> Retornos;
};

// The description printed for an event type code ("110111" → "Cancelamento");
// `descricao_xml` when the code is not known.
std::string DescricaoTipoEvento(const std::string& tpEvento, const std::string& descricao_xml);

} // namespace dfe::ws
