#pragma once
// Draws the print of one CT-e event (correction letter, cancellation, EPEC...).

#include "reports/dacte_layout.hpp"
#include "reports/evento_view.hpp"

namespace reports {

TPdf DesenharEvento(const TEventoView& v);

} // namespace reports
