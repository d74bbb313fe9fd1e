/*
 * Turns text read from answers into values: an integer from its digits, a date-time from
 * year-first or day-first form, a date-time back into log text, and a state code into its letters.
 * Each one returns 0 or an empty string for input it cannot read, and none of them throws.
 */
#include "dfe/ws/leitura.hpp"

#include "util/text.hpp"

#include <cstdio>

namespace dfe::ws {

int LerInteiro(std::string_view texto) {
  const std::string d = util::digits_of(texto);
  if (d.empty())
    return 0;
  long long v = 0;
  for (char c : d) {
    v = v * 10 + (c - '0');
    // Digits build up in a long long, and any value above INT_MAX gives 0 instead of a wrapped
    // number. So "12345678901" reads as 0, and "007" reads as 7.
    if (v > 2147483647LL)
      return 0;
  }
  return static_cast<int>(v);
}

util::TDateTime LerDataHora(std::string_view texto) {
  const std::string t = util::trim(texto);
  util::DateTimeParts p{};
  int n = 0;
  // The form is chosen by the first separator: '-' at index 4 means year first, and '/' at index 2
  // means day first, as in "05/03/2024 10:00:00". Any text shorter than ten characters is not a
  // date.
  if (t.size() >= 10 && t[4] == '-') {
    n = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &p.year, &p.month, &p.day, &p.hour,
                    &p.minute, &p.second);
  } else if (t.size() >= 10 && t[2] == '/') {
    char sep = 0;
    n = std::sscanf(t.c_str(), "%2d/%2d/%4d%c%2d:%2d:%2d", &p.day, &p.month, &p.year, &sep, &p.hour,
                    &p.minute, &p.second);
    // The count of fields read includes the separator. So "05/03/2024T10:20:30" gives 7, which
    // becomes 6, and a date with only a separator gives 4, which becomes 3.
    if (n >= 4)
      --n; // the separator is not a field
  } else {
    return 0;
  }
  if (n < 3)
    return 0;
  // With fewer than six fields, such as "2024-03-05T10:20" (five fields), the time is dropped and
  // midnight is used.
  if (n < 6)
    p.hour = p.minute = p.second = 0;
  // Out-of-range fields give 0 instead of reaching EncodeDateTime.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 ||
      p.second > 59) {
    return 0;
  }
  return util::EncodeDateTime(p);
}

std::string FormatarDataHoraLog(util::TDateTime valor) {
  if (valor == 0)
    return {};
  const auto p = util::DecodeDateTime(valor);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                p.minute, p.second);
  return buf;
}

std::string UFParaSigla(int codigo) {
  // clang-format off
  static constexpr std::pair<int, const char*> k_ufs[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"},
    {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"},
    {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
  };
  // clang-format on
  for (const auto& [c, s] : k_ufs) {
    if (c == codigo)
      return s;
  }
  return {};
}

} // namespace dfe::ws
