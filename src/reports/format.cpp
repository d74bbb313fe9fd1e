/*
 * Turns numbers, dates, document identifiers and free text into the forms the printed reports
 * show. FormatarValor and FormatarDecimal share split_rounded, which rounds the absolute value
 * into integer and fraction digit strings. The callers then add the grouping, the decimal comma
 * and a minus sign, the sign only when the rounded digits are not all zero. The masks first reduce
 * their input to digits (or key characters) through util helpers and fall back to the given or
 * trimmed text when the length fits no mask. The date functions return empty for the zero date.
 */
#include "reports/format.hpp"

#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace reports {
namespace {

// Integer and fraction digits of |valor| rounded to `casas` places.
std::pair<std::string, std::string> split_rounded(double valor, int casas) {
  // 10 to the power casas by repeated multiplication; casas 0 leaves 1, so the value rounds to a
  // whole number.
  double scale = 1;
  for (int i = 0; i < casas; ++i) scale *= 10;
  // The sign is dropped here; the callers put it back.
  const double scaled = std::fabs(valor) * scale;
  // A nudge below the representation error so that 2.675 rounds up like its decimal text.
  const long long n = std::llround(scaled + scaled * 1e-13);
  // Example: 1234.5 at 2 places scales to 123450, giving the digits "123450", which are split
  // below into "1234" and "50".
  std::string digits = std::to_string(n);
  // Left-pads with zeros so at least one integer digit remains: 0.05 at 2 places gives n = 5,
  // padded to "005" and split into "0" and "05".
  if (digits.size() <= static_cast<std::size_t>(casas))
    digits = std::string(static_cast<std::size_t>(casas) + 1 - digits.size(), '0') + digits;
  const std::size_t cut = digits.size() - static_cast<std::size_t>(casas);
  return {digits.substr(0, cut), digits.substr(cut)};
}

// True when both parts are only zeros (or empty), so that -0.001 at 2 places prints "0,00" rather
// than "-0,00".
bool is_zero_text(const std::string& integer, const std::string& fraction) {
  return integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
}

} // namespace

std::string FormatarNumero(long long numero) {
  // The magnitude is left-padded to nine digits; a longer number keeps its extra digits in the
  // first group, so 1234567890 prints "1234.567.890".
  std::string d = util::pad_left(std::to_string(numero < 0 ? -numero : numero), 9);
  return d.substr(0, d.size() - 6) + "." + d.substr(d.size() - 6, 3) + "." + d.substr(d.size() - 3);
}

std::string FormatarValor(double valor, int casas) {
  auto [integer, fraction] = split_rounded(valor, casas);
  std::string grouped;
  const std::size_t n = integer.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A dot goes before each digit whose count of remaining digits, itself included, is a multiple
    // of three: "1234567" becomes "1.234.567".
    if (i > 0 && (n - i) % 3 == 0) grouped += '.';
    grouped += integer[i];
  }
  std::string out = (valor < 0 && !is_zero_text(integer, fraction)) ? "-" : "";
  out += grouped;
  // With casas 0 no comma or fraction is printed.
  if (casas > 0) out += "," + fraction;
  return out;
}

std::string FormatarDecimal(double valor, int casas) {
  auto [integer, fraction] = split_rounded(valor, casas);
  std::string out = (valor < 0 && !is_zero_text(integer, fraction)) ? "-" : "";
  out += integer;
  if (casas > 0) out += "," + fraction;
  return out;
}

std::string FormatarCNPJCPF(std::string_view documento) {
  // An alphanumeric CNPJ (12 characters 0-9 A-Z, then 2 check digits) is
  // written in the same groups as a numeric one.
  const std::string a = util::alfanumericos_maiusculos(documento);
  // Taken as alphanumeric only when it is 14 characters long, contains a non-digit and passes
  // util::cnpj_valido; otherwise the digits alone decide the mask below.
  if (a.size() == 14 && util::digits_of(a) != a && util::cnpj_valido(a))
    return a.substr(0, 2) + "." + a.substr(2, 3) + "." + a.substr(5, 3) + "/" + a.substr(8, 4) + "-" + a.substr(12);
  const std::string d = util::digits_of(documento);
  if (d.size() == 14)
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12);
  if (d.size() == 11) return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
  // With neither 14 nor 11 digits the input comes back unchanged, blanks and punctuation included.
  return std::string(documento);
}

std::string FormatarCEP(std::string_view cep) {
  const std::string d = util::digits_of(cep);
  if (d.empty() || d.find_first_not_of('0') == std::string::npos) return "";
  // Example: the digits "1310100" pad to "01310100" and print "01310-100".
  const std::string p = util::pad_left(d, 8);
  return p.substr(0, 5) + "-" + p.substr(5);
}

std::string FormatarChave(std::string_view chave) {
  const std::string d = util::caracteres_chave(chave);
  std::string out;
  // The last group is shorter when the count is not a multiple of four.
  for (std::size_t i = 0; i < d.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += d.substr(i, 4);
  }
  return out;
}

std::string FormatarData(util::TDateTime data) {
  if (data == 0) return "";
  const auto p = util::DecodeDateTime(data);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
  return buf;
}

std::string FormatarDataHora(util::TDateTime data) {
  if (data == 0) return "";
  const auto p = util::DecodeDateTime(data);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute, p.second);
  return buf;
}

std::string FormatarDataHoraMinuto(util::TDateTime data) {
  if (data == 0) return "";
  const auto p = util::DecodeDateTime(data);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", p.day, p.month, p.year, p.hour, p.minute);
  return buf;
}

std::string FormatarPlaca(std::string_view placa) {
  const std::string p = util::upper_ascii(util::trim(placa));
  // Three characters or fewer come back as they are; after the dash at most four more are kept, so
  // anything past the seventh character is dropped.
  if (p.size() <= 3) return p;
  return p.substr(0, 3) + "-" + p.substr(3, 4);
}

std::string QuebrarLinhas(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::string_view rest = texto.substr(i);
    if (std::isspace(static_cast<unsigned char>(texto[i]))) {
      // Runs of blanks and stray line breaks (pretty-printed files) read as one blank.
      while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
      // The blank is added only after text that does not end a line and only when more input
      // follows, so "a\n  b" gives "a b" and "a<br>  b" gives "a\nb".
      if (!out.empty() && out.back() != '\n' && i < texto.size()) out += ' ';
      continue;
    }
    if (util::istarts_with(rest, "<br>")) {
      out += '\n';
      i += 4;
    } else if (util::istarts_with(rest, "&lt;br&gt;")) {
      out += '\n';
      i += 10;
    } else if (texto[i] == ';') {
      out += '\n';
      ++i;
    } else {
      out += texto[i++];
    }
  }
  return out;
}

std::string FormatarFone(std::string_view fone) {
  const std::string d = util::digits_of(fone);
  // Ten digits print as "(11)3456-7890" and eleven as "(11)93456-7890"; any other count gives the
  // trimmed input.
  if (d.size() == 10) return "(" + d.substr(0, 2) + ")" + d.substr(2, 4) + "-" + d.substr(6);
  if (d.size() == 11) return "(" + d.substr(0, 2) + ")" + d.substr(2, 5) + "-" + d.substr(7);
  return std::string(util::trim(fone));
}

} // namespace reports
