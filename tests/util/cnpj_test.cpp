#include "util/cnpj.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CasoCnpj {
  const char* cnpj;
  bool valido;
};

TEST(Cnpj, ChecksNumericAndAlphanumericForms) {
  const CasoCnpj casos[] = {
      {"11222333000181", true},   // numeric
      {"06157250000116", true},
      {"12ABC34501DE35", true},   // the official alphanumeric example
      {"11222333000180", false},  // wrong second digit
      {"11222333000191", false},  // wrong first digit
      {"12ABC34501DE36", false},
      {"12ABC34501DE53", false},  // digits swapped
      {"12ABD34501DE35", false},  // one letter changed
      {"12abc34501de35", false},  // lower case is not a CNPJ character
      {"12ABC34501DEA5", false},  // the check digits are numeric only
      {"1122233300018", false},   // 13 characters
      {"112223330001810", false}, // 15 characters
      {"12ABC34501DE3", false},
      {"11.222.333/0001-81", false}, // punctuation is the caller's to remove
      {"00000000000000", false},  // repeated character
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(util::cnpj_valido(c.cnpj), c.valido) << c.cnpj;
}

TEST(Cnpj, ComputesCheckDigitsFromCharacterValues) {
  EXPECT_EQ(util::digitos_verificadores_cnpj("12ABC34501DE"), "35");
  EXPECT_EQ(util::digitos_verificadores_cnpj("112223330001"), "81");
  EXPECT_EQ(util::digitos_verificadores_cnpj("12abc34501de"), "");
  EXPECT_EQ(util::digitos_verificadores_cnpj("12ABC34501D"), "");
  EXPECT_EQ(util::valor_caractere_cnpj('A'), 17);
  EXPECT_EQ(util::valor_caractere_cnpj('Z'), 42);
  EXPECT_EQ(util::valor_caractere_cnpj('a'), -1);
}

TEST(Cnpj, TypedTextReducedToUpperCaseAlphanumerics) {
  EXPECT_EQ(util::alfanumericos_maiusculos("12.abc.345/01de-35"), "12ABC34501DE35");
  EXPECT_EQ(util::alfanumericos_maiusculos(" CTe4326 "), "CTE4326");
  EXPECT_EQ(util::alfanumericos_maiusculos("çã-1"), "1");
  EXPECT_EQ(util::alfanumericos("12.abc.345/01DE-35"), "12abc34501DE35");
}

// Each check digit by its own rule: the remainder 10 (and so 0) on either
// digit, wrong first or second digit, and what is not a bare CPF.
TEST(Cpf, ChecksBothDigits) {
  const struct {
    const char* why;
    const char* cpf;
    bool valid;
  } k_cases[] = {
      {"valid", "52998224725", true},
      {"valid, first digit from remainder 10", "12345678909", true},
      {"valid, second digit from remainder 10", "12345678810", true},
      {"wrong second digit", "52998224726", false},
      {"wrong first digit", "52998224715", false},
      {"one repeated digit passes the sums", "11111111111", false},
      {"punctuation", "529.982.247-25", false},
      {"ten digits", "5299822472", false},
      {"a letter", "5299822472A", false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(util::cpf_valido(c.cpf), c.valid);
  }
}

} // namespace
