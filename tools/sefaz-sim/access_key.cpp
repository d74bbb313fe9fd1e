/*
 * Checks access keys, CNPJ and CPF numbers and IBGE state codes for the request simulator.
 * check_access_key applies the checks in a fixed order (shape, check digit, state, month, emitter,
 * model) and returns the first one that fails. The emitter part may be a CNPJ or a CPF with three
 * leading zeros. Every check-digit routine turns characters into values with `digit`, which is
 * what lets letters in an alphanumeric CNPJ take part in the sums.
 */
#include "access_key.hpp"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

// clang-format off
constexpr std::pair<int, std::string_view> k_states[] = {
  {11, "RO"}, {12, "AC"}, {13, "AM"}, {14, "RR"}, {15, "PA"}, {16, "AP"}, {17, "TO"},
  {21, "MA"}, {22, "PI"}, {23, "CE"}, {24, "RN"}, {25, "PB"}, {26, "PE"}, {27, "AL"},
  {28, "SE"}, {29, "BA"}, {31, "MG"}, {32, "ES"}, {33, "RJ"}, {35, "SP"}, {41, "PR"},
  {42, "SC"}, {43, "RS"}, {50, "MS"}, {51, "MT"}, {52, "GO"}, {53, "DF"},
};
// clang-format on

bool all_digits(std::string_view s) {
  // Empty input counts as not all digits.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Value of a key or CNPJ character: ASCII code minus 48 ("A" is 17).
int digit(char c) { return c - '0'; }

bool cnpj_char(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Digits everywhere but positions 7-20 (the emitter), which may hold A-Z.
bool key_shape(std::string_view key) {
  // Indexes 6 to 19 are the emitter; they may hold upper-case letters, and every other position
  // must be a digit.
  if (key.size() != 44) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (!(i >= 6 && i < 20 ? cnpj_char(key[i]) : key[i] >= '0' && key[i] <= '9')) return false;
  return true;
}

bool all_same(std::string_view s) { return std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; }); }

} // namespace

int key_check_digit(std::string_view first43) {
  int sum = 0;
  int weight = 2;
  for (auto it = first43.rbegin(); it != first43.rend(); ++it) {
    sum += digit(*it) * weight;
    // Weights run 2, 3 and so on up to 9 from the rightmost digit, then restart at 2.
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  // Remainders 0 and 1 give 0; otherwise 11 minus the remainder, so the result is always 0 to 9.
  return rest < 2 ? 0 : 11 - rest;
}

bool is_valid_cnpj(std::string_view d) {
  // The first 12 characters may be letters or digits, the two check digits must be digits, and a
  // number made of one repeated character is refused.
  if (d.size() != 14 || !std::all_of(d.begin(), d.begin() + 12, cnpj_char) || !all_digits(d.substr(12)) ||
      all_same(d))
    return false;
  // dv(n) takes a weighted sum of the first n characters from the right. Example for 112223330001:
  // the sum is 102, 102 % 11 is 3, and 11 - 3 gives 8.
  auto dv = [&](size_t n) {
    int sum = 0;
    int weight = 2;
    for (size_t i = n; i-- > 0;) {
      sum += digit(d[i]) * weight;
      weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
  };
  // The second check digit includes the first one in its sum.
  return dv(12) == digit(d[12]) && dv(13) == digit(d[13]);
}

bool is_valid_cpf(std::string_view d) {
  if (d.size() != 11 || !all_digits(d) || all_same(d)) return false;
  auto dv = [&](size_t n) {
    int sum = 0;
    // Weights fall from n+1 down to 2 from left to right. For 123456789 the sum is 210; 2100 % 11
    // is 10, and 10 becomes 0.
    for (size_t i = 0; i < n; ++i) sum += digit(d[i]) * static_cast<int>(n + 1 - i);
    const int rest = (sum * 10) % 11;
    return rest == 10 ? 0 : rest;
  };
  return dv(9) == digit(d[9]) && dv(10) == digit(d[10]);
}

bool is_state_code(int code) { return !state_abbreviation(code).empty(); }

std::string state_abbreviation(int code) {
  for (const auto& [c, uf] : k_states)
    if (c == code) return std::string(uf);
  return {};
}

int state_code(std::string_view abbreviation) {
  for (const auto& [c, uf] : k_states)
    if (uf == abbreviation) return c;
  return 0;
}

KeyFault check_access_key(std::string_view key, std::string_view models) {
  // A key of the wrong length or with bad characters is reported as a check-digit fault, and the
  // shape check guarantees the digits that std::stoi reads below.
  if (!key_shape(key)) return KeyFault::check_digit;
  if (key_check_digit(key.substr(0, 43)) != digit(key[43])) return KeyFault::check_digit;
  if (!is_state_code(std::stoi(std::string(key.substr(0, 2))))) return KeyFault::state;
  const int month = std::stoi(std::string(key.substr(4, 2)));
  if (month < 1 || month > 12) return KeyFault::month;
  const std::string_view emitter = key.substr(6, 14);
  // A CPF emitter fills the 14 positions as "000" followed by its 11 digits.
  if (!is_valid_cnpj(emitter) && !(emitter.substr(0, 3) == "000" && is_valid_cpf(emitter.substr(3))))
    return KeyFault::emitter;
  bool served = false;
  // Reads `models` in steps of three, a two-digit model plus a separator, so "57,67" checks "57"
  // and "67".
  for (size_t i = 0; i + 2 <= models.size(); i += 3) served = served || models.substr(i, 2) == key.substr(20, 2);
  if (!served) return KeyFault::model;
  return KeyFault::none;
}

} // namespace sim
