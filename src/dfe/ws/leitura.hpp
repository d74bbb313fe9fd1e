#pragma once
// Conversions of values read from SEFAZ answers.

#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe::ws {

// Integer from the digits of `texto` (other characters dropped); 0 when none.
int LerInteiro(std::string_view texto);
// "yyyy-mm-ddThh:nn:ss" (any UTC offset after the seconds ignored, the
// time kept as written), "dd/mm/yyyy hh:nn:ss", or a date alone; 0 when empty
// or not a date.
util::TDateTime LerDataHora(std::string_view texto);
// "DD/MM/YYYY hh:nn:ss", empty for 0.
std::string FormatarDataHoraLog(util::TDateTime valor);
// IBGE state code to letters ("SP" for 35); empty when unknown.
std::string UFParaSigla(int codigo);

} // namespace dfe::ws
