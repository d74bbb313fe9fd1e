#pragma once
// Texts as the printed documents show them: document numbers, money,
// quantities, CNPJ / CPF / CEP masks, access keys in groups, dates.

#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace reports {

// Nine digits in groups of three joined by dots: 1234 -> "000.001.234".
std::string FormatarNumero(long long numero);
// Fixed decimals, "," as decimal separator and "." between thousands:
// 1234.5 -> "1.234,50" (2 places). Rounds half away from zero.
std::string FormatarValor(double valor, int casas = 2);
// Fixed decimals with "," and no thousands separator ("#0.00"): 1234.5 -> "1234,50".
std::string FormatarDecimal(double valor, int casas);
// 99.999.999/9999-99 for 14 digits, 999.999.999-99 for 11; anything else as given.
std::string FormatarCNPJCPF(std::string_view documento);
// 99999-999 (the digits left-padded with zeros to 8); empty for empty or 0.
std::string FormatarCEP(std::string_view cep);
// Digits in groups of four joined by blanks (the access key, the contingency data).
std::string FormatarChave(std::string_view chave);
// "DD/MM/YYYY"; empty for the zero date.
std::string FormatarData(util::TDateTime data);
// "DD/MM/YYYY hh:nn:ss"; empty for the zero date.
std::string FormatarDataHora(util::TDateTime data);
// "DD/MM/YYYY hh:nn"; empty for the zero date.
std::string FormatarDataHoraMinuto(util::TDateTime data);
// A vehicle plate as "ABC-1234" (upper case, first three, dash, next four).
std::string FormatarPlaca(std::string_view placa);
// Splits a free text into lines at "<BR>" / "&lt;BR&gt;" (any case) and ";".
std::string QuebrarLinhas(std::string_view texto);
// The phone as given, with the area code in parentheses for 10 or 11 digits.
std::string FormatarFone(std::string_view fone);

} // namespace reports
