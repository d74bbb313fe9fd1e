#pragma once
// Checks of a 44-digit access key (CT-e, MDF-e, NF-e), and of CNPJ / CPF
// numbers, as the authorisers apply them to incoming requests.

#include <string>
#include <string_view>

namespace sim {

enum class KeyFault {
  none,
  check_digit,   // 236
  state,         // unknown IBGE state code
  month,         // month 00 or above 12
  emitter,       // CNPJ/CPF in positions 7-20 zero or with a wrong check digit
  model,         // model not served by the service
};

// The first fault of `key` for a service that serves `models` (for example
// "57,67"). Positions follow the layout: cUF(2) AAMM(4) CNPJ(14) mod(2)
// serie(3) number(9) tpEmis(1) code(8) DV(1).
KeyFault check_access_key(std::string_view key, std::string_view models);

// Modulo-11 check digit of the first 43 digits (weights 2..9 from the right;
// remainders 0 and 1 give 0).
int key_check_digit(std::string_view first43);

bool is_valid_cnpj(std::string_view digits);
bool is_valid_cpf(std::string_view digits);
bool is_state_code(int code);
// Two-letter abbreviation of an IBGE state code, "" when unknown.
std::string state_abbreviation(int code);
int state_code(std::string_view abbreviation);

} // namespace sim
