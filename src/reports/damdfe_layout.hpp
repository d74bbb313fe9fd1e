#pragma once
// Draws a DAMDFE from its view: header on every page, totals/key/protocol and
// modal data on page 1, the document list in two columns by unloading
// municipality, observations and footer at the foot of the last page.

#include "reports/dacte_layout.hpp"
#include "reports/damdfe_view.hpp"

namespace reports {

TPdf DesenharDamdfe(const TDamdfeView& v);

} // namespace reports
