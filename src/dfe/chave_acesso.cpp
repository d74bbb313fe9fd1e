/*
 * Builds, checks and takes apart access keys. GerarChaveAcesso joins fixed-width fields and
 * appends DigitoModulo11 of the first 43 characters. ChaveAcessoValida works that digit out again
 * and checks the state code, month and CNPJ or CPF. The extractors read fixed offsets of
 * util::caracteres_chave, and random codes come from a per-thread generator, drawn again until
 * CodigoNumericoValido accepts them.
 */
#include "dfe/chave_acesso.hpp"

#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <random>

namespace dfe {
namespace {

// clang-format off
constexpr std::array<int, 20> k_codigos_proibidos = {
  0,        11111111, 22222222, 33333333, 44444444,
  55555555, 66666666, 77777777, 88888888, 99999999,
  12345678, 23456789, 34567890, 45678901, 56789012,
  67890123, 78901234, 89012345, 90123456,  1234567,
};
constexpr std::array<int, 27> k_codigos_uf = {
  12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
  25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17,
};
// clang-format on

// Decimal text of `value` left-padded with zeros to `width`, cut to its
// leftmost `width` digits when longer.
std::string fixed_digits(long long value, std::size_t width) {
  // A negative field is written by its magnitude.
  if (value < 0) value = -value;
  std::string text = util::pad_left(std::to_string(value), width);
  // Keeps the leftmost digits, so a series of 1234 in width 3 gives "123", while 1 gives "001".
  return text.substr(0, width);
}

std::string fixed_digits(std::string_view digits, std::size_t width) {
  std::string text = util::pad_left(digits, width);
  return text.substr(0, width);
}

// Returns 0 both when the range runs past the end and when a character is not a digit, so 0 cannot
// tell a missing field from a zero one.
int int_of(std::string_view key_digits, std::size_t pos, std::size_t len) {
  if (pos + len > key_digits.size()) return 0;
  int value = 0;
  for (char c : key_digits.substr(pos, len)) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::mt19937& random_source() {
  // Each thread seeds its own generator once, so no generator state is shared between threads.
  thread_local std::mt19937 gen{std::random_device{}()};
  return gen;
}

} // namespace

std::string GerarChaveAcesso(int AUF, util::TDateTime ADataEmissao, std::string_view ACNPJ, int ASerie,
                             int ANumero, int ATipoEmissao, int ACodigo, int AModelo) {
  // A code of 0 is never kept; it is always replaced by a drawn one.
  if (ACodigo == 0) ACodigo = GerarCodigoNumerico(ANumero);
  const util::DateTimeParts d = util::DecodeDateTime(ADataEmissao);
  std::string key;
  key.reserve(44);
  key += fixed_digits(AUF, 2);
  // Only the last two digits of the year go in, so 2024 gives "24".
  key += fixed_digits(d.year % 100, 2);
  key += fixed_digits(d.month, 2);
  key += fixed_digits(util::alfanumericos_maiusculos(ACNPJ), 14);
  key += fixed_digits(AModelo, 2);
  key += fixed_digits(ASerie, 3);
  key += fixed_digits(ANumero, 9);
  key += fixed_digits(ATipoEmissao, 1);
  key += fixed_digits(ACodigo, 8);
  // DigitoModulo11 always returns 0 to 9, so one character completes the 44.
  key += static_cast<char>('0' + DigitoModulo11(key));
  return key;
}

int GerarCodigoNumerico(int ANumero) {
  std::uniform_int_distribution<int> dist(0, 99999998);
  for (;;) {
    const int code = dist(random_source());
    if (CodigoNumericoValido(code, ANumero)) return code;
  }
}

bool CodigoNumericoValido(int ACodigo, int ANumero) {
  // A code equal to the document number is refused.
  if (ACodigo == ANumero) return false;
  return std::find(k_codigos_proibidos.begin(), k_codigos_proibidos.end(), ACodigo) ==
         k_codigos_proibidos.end();
}

int DigitoModulo11(std::string_view ADigitos) {
  int sum = 0;
  int weight = 2;
  // Weights run 2, 3, ..., 9, 2, ... from the rightmost character, and an ignored character does
  // not advance them. For "123": 3*2 + 2*3 + 1*4 = 16, 16 % 11 = 5, and the digit is 11 - 5 = 6.
  for (auto it = ADigitos.rbegin(); it != ADigitos.rend(); ++it) {
    const int value = util::valor_caractere_cnpj(*it);
    if (value < 0) continue;
    sum += value * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int r = sum % 11;
  return r <= 1 ? 0 : 11 - r;
}

std::string ExtrairModeloChaveAcesso(std::string_view AChave) {
  const std::string d = util::caracteres_chave(AChave);
  // The model sits at zero-based offset 20; a shorter key gives an empty string.
  return d.size() >= 22 ? d.substr(20, 2) : std::string{};
}

int ExtrairUFChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 0, 2); }
int ExtrairCodigoChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 35, 8); }
int ExtrairDigitoChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 43, 1); }
int ExtrairTipoEmissaoChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 34, 1); }
int ExtrairNumeroChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 25, 9); }
int ExtrairSerieChaveAcesso(std::string_view AChave) { return int_of(util::caracteres_chave(AChave), 22, 3); }

std::string ExtrairCNPJChaveAcesso(std::string_view AChave) {
  const std::string d = util::caracteres_chave(AChave);
  return d.size() >= 20 ? d.substr(6, 14) : std::string{};
}

bool ChaveAcessoValida(std::string_view AChave) {
  std::string_view key = util::trim_view(AChave);
  // At most one prefix is removed, and it must match in case.
  for (std::string_view prefix : {"CTe", "MDFe", "NFe"}) {
    if (key.substr(0, prefix.size()) == prefix) {
      key.remove_prefix(prefix.size());
      break;
    }
  }
  // The lines below index up to position 43, relying on formato_chave having accepted the key.
  if (!util::formato_chave(key)) return false;
  if (DigitoModulo11(key.substr(0, 43)) != key[43] - '0') return false;
  if (!CodigoUFValido(int_of(key, 0, 2))) return false;
  const int month = int_of(key, 4, 2);
  if (month < 1 || month > 12) return false;
  const std::string_view doc = key.substr(6, 14);
  // A CPF key carries "000" followed by the 11 CPF digits in the 14 document positions.
  return CNPJValido(doc) || (doc.substr(0, 3) == "000" && CPFValido(doc.substr(3)));
}

bool CNPJValido(std::string_view ADocumento) { return util::cnpj_valido(util::alfanumericos(ADocumento)); }

bool CPFValido(std::string_view ADocumento) { return util::cpf_valido(util::digits_of(ADocumento)); }

// Linear search over the 27 codes.
bool CodigoUFValido(int ACodigo) {
  return std::find(k_codigos_uf.begin(), k_codigos_uf.end(), ACodigo) != k_codigos_uf.end();
}

} // namespace dfe
