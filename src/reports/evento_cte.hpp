#pragma once
// CT-e events as the event print needs them, read from an event file
// (procEventoCTe, eventoCTe, retEventoCTe, or a situation answer carrying
// procEventoCTe elements), and turned into the texts of the print.

#include "dfe/cte/model/generated/cte_model.hpp"
#include "reports/evento_view.hpp"
#include "util/datetime.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

struct TEventoCTeImpressao {
  std::string Id;  // infEvento Id of the request ("ID" + type + key + sequence)
  std::string chCTe;
  int tpEvento = 0;
  int nSeqEvento = 0;
  int cOrgao = 0;
  dfe::TTipoAmbiente tpAmb = dfe::TTipoAmbiente::taProducao;
  util::TDateTime dhEvento = 0;
  std::string descEvento;
  // Detail, by event kind.
  std::string nProt, xJust, xObs, xRegistro, nDoc, xNome, latitude, longitude, nProtCE, gtvDoc, gtvId;
  double vICMS = 0, vTPrest = 0, vCarga = 0;
  std::string UFIni, UFFim;
  std::vector<std::array<std::string, 4>> correcoes;  // group, field, value, item
  // Registration answer (retEventoCTe/infEvento).
  int cStat = 0;
  std::string xMotivo, nProtEvento;
  util::TDateTime dhRegEvento = 0;
};

// Every CT-e event in `xml`, in document order. Throws std::runtime_error
// when the text is not XML; an XML without events gives an empty list.
std::vector<TEventoCTeImpressao> LerEventosCTe(std::string_view xml);

// The print of `evento`, with the data of `cte` when given (null: the event's key alone).
TEventoView MontarEventoView(const TEventoCTeImpressao& evento, const dfe::cte::TCTe* cte, const std::string& sistema,
                             util::TDateTime agora = 0);

} // namespace reports
