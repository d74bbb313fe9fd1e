/*
 * Computes CPF and CNPJ check digits by weighted sums modulo 11, and reduces typed CNPJs and
 * access keys to their letters and digits. For a CNPJ each character counts as its ASCII code
 * minus 48, so letters in an alphanumeric base weigh in the same sum as digits.
 */
#include "util/cnpj.hpp"

#include <algorithm>

namespace util {
namespace {

// Modulo-11 digit of `chars` with weights 2..9 from the right.
int digito(std::string_view chars) {
  int sum = 0;
  int weight = 2;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    sum += valor_caractere_cnpj(*it) * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int r = sum % 11;
  // A remainder of 0 or 1 gives digit 0, and any other remainder r gives 11 - r: a sum of 105
  // leaves 6, giving digit 5.
  return r < 2 ? 0 : 11 - r;
}

} // namespace

int valor_caractere_cnpj(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c - '0';
  return -1;
}

std::string digitos_verificadores_cnpj(std::string_view base) {
  if (base.size() != 12 || !std::all_of(base.begin(), base.end(), [](char c) { return valor_caractere_cnpj(c) >= 0; }))
    return {};
  std::string chars(base);
  // The second digit is computed over the 12 base characters plus the first digit, so these two
  // lines must stay in this order.
  chars += static_cast<char>('0' + digito(chars));
  chars += static_cast<char>('0' + digito(chars));
  return chars.substr(12);
}

bool cnpj_valido(std::string_view cnpj) {
  if (cnpj.size() != 14) return false;
  // A run of one repeated character is refused whatever its check digits are.
  if (std::all_of(cnpj.begin(), cnpj.end(), [&](char c) { return c == cnpj.front(); })) return false;
  const std::string dv = digitos_verificadores_cnpj(cnpj.substr(0, 12));
  return !dv.empty() && cnpj.substr(12) == dv;
}

bool cpf_valido(std::string_view cpf) {
  if (cpf.size() != 11 || cpf.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (cpf.find_first_not_of(cpf.front()) == std::string_view::npos) return false;
  // Weights 10..2 for the first digit, 11..2 for the second; a remainder of
  // 10 gives 0.
  auto digito = [&](std::size_t len) {
    int sum = 0;
    for (std::size_t i = 0; i < len; ++i) sum += (cpf[i] - '0') * static_cast<int>(len + 1 - i);
    // Multiplying by 10 before % 11 yields the digit directly: a sum of 100 makes 1000 % 11 = 10,
    // which % 10 turns into 0.
    return (sum * 10) % 11 % 10;
  };
  return digito(9) == cpf[9] - '0' && digito(10) == cpf[10] - '0';
}

std::string alfanumericos(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  return out;
}

std::string alfanumericos_maiusculos(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

std::string caracteres_chave(std::string_view texto) {
  // Dropping everything before the first digit turns "NFe3519..." into "3519..."; an input with no
  // digit gives an empty text.
  const std::size_t inicio = texto.find_first_of("0123456789");
  if (inicio == std::string_view::npos) return {};
  return alfanumericos_maiusculos(texto.substr(inicio));
}

bool formato_chave(std::string_view chave) {
  if (chave.size() != 44) return false;
  for (std::size_t i = 0; i < chave.size(); ++i) {
    const char c = chave[i];
    const bool digito = c >= '0' && c <= '9';
    // Zero-based indexes 6 to 19 are key positions 7 to 20, the only positions where A-Z is
    // accepted.
    if (!digito && !(i >= 6 && i < 20 && c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

} // namespace util
