#pragma once
// CPF check digits, and CNPJ check digits for the numeric form (14 digits) and the alphanumeric
// form (12 characters 0-9 / A-Z followed by 2 numeric check digits).

#include <string>
#include <string_view>

namespace util {

// Value of a CNPJ or access-key character: its ASCII code minus 48
// ("0"-"9" are 0-9, "A" is 17 ... "Z" is 42); -1 for any other character
// (lower-case letters included).
int valor_caractere_cnpj(char c);

// The two check digits of the 12-character base `base` (text "00".."99"), or
// an empty text when `base` is not 12 characters of 0-9 / A-Z.
std::string digitos_verificadores_cnpj(std::string_view base);

// Whether `cnpj` is exactly 14 characters: 12 of 0-9 / A-Z and 2 digits that
// are its check digits, not one repeated character. No punctuation, no
// lower case.
bool cnpj_valido(std::string_view cnpj);

// Whether `cpf` is exactly 11 digits whose last two are its check digits
// (modulo 11), not one repeated digit. No punctuation.
bool cpf_valido(std::string_view cpf);

// `text` reduced to its characters 0-9, A-Z and a-z, kept as they are: a CNPJ
// without its punctuation ("12.ABC.345/01DE-35" -> "12ABC34501DE35").
std::string alfanumericos(std::string_view text);

// `text` reduced to its letters and digits, letters in upper case: a CNPJ or
// access key as typed by a user ("12.abc.345/01de-35" -> "12ABC34501DE35").
std::string alfanumericos_maiusculos(std::string_view text);

// An access key, an `Id` ("CTe...", "MDFe...", "NFe...", "ID110111...") or a
// key as typed, reduced to its key characters: what comes before the first
// digit is dropped, then letters and digits are kept, letters in upper case
// (the CNPJ positions of a key may hold letters).
std::string caracteres_chave(std::string_view texto);

// Whether `chave` has the shape of a 44-character access key: digits in every
// position but 7-20 (the emitter's CNPJ/CPF), which hold 0-9 or A-Z.
bool formato_chave(std::string_view chave);

} // namespace util
