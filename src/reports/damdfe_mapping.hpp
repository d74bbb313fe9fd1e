#pragma once
// Turns an MDF-e of the document model into the texts of the DAMDFE (TDamdfeView).

#include "dfe/mdfe/model/generated/mdfe_model.hpp"
#include "reports/damdfe_view.hpp"
#include "util/datetime.hpp"

#include <string>

namespace reports {

// The report settings that change what the DAMDFE shows.
struct TDamdfeOpcoes {
  std::string Sistema, Usuario, Site, Email;
  std::string Protocolo;  // printed when the MDF-e carries no protocol
  bool Cancelada = false;
  bool Encerrado = false;
  bool ExibirMunicipioDescarregamento = false;
  util::TDateTime Agora = 0;  // print time; 0 means now
};

TDamdfeView MontarDamdfeView(const dfe::mdfe::TMDFe& mdfe, const TDamdfeOpcoes& opcoes);

} // namespace reports
