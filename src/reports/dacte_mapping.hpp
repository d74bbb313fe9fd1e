#pragma once
// Turns a CT-e of the document model into the texts of the DACTE (TDacteView).

#include "dfe/cte/model/generated/cte_model.hpp"
#include "reports/dacte_view.hpp"
#include "util/datetime.hpp"

#include <string>

namespace reports {

enum class TPosCanhoto { prCabecalho, prRodape, prEsquerda };

// The report settings that change what the DACTE shows.
struct TDacteOpcoes {
  std::string Sistema, Usuario, Site, Email;
  bool ImprimirHoraSaida = false;
  TPosCanhoto PosCanhoto = TPosCanhoto::prCabecalho;
  bool ExibeResumoCanhoto = false;
  bool Cancelada = false;
  bool EPECEnviado = false;
  util::TDateTime Agora = 0;  // print time; 0 means now
};

// Builds the view of `cte`. Never throws for missing groups: what the CT-e
// does not carry prints empty.
TDacteView MontarDacteView(const dfe::cte::TCTe& cte, const TDacteOpcoes& opcoes);

// The 36 digits of the contingency data barcode (FS-DA / EPEC): state of the
// recipient (or sender; 99 abroad), emission type, its CNPJ/CPF, the service
// value in cents, own-ICMS and ST-ICMS flags, emission day and check digit.
std::string DadosContingencia(const dfe::cte::TCTe& cte);

// The taker (tomador) of `cte` as a party box, by the precedence: explicit
// other taker (toma4) with a name, else the party named by toma3 (0 sender,
// 1 dispatcher, 2 receiver, 3 recipient); model 67 uses its own taker.
TParteView TomadorView(const dfe::cte::TCTe& cte);

} // namespace reports
