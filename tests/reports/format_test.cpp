/*
 * Pins the text formats the reports print: document numbers, money and quantities with dot
 * thousands and comma decimals, masked CNPJ/CPF, CEP, access keys and plates, dates, and line
 * breaks in free text. Each function is called directly, with no report or PDF around it.
 */
#include "reports/format.hpp"

#include <gtest/gtest.h>

namespace reports {

// Numbers are zero-padded to nine digits and split in threes, so 1234 gives 000.001.234.
TEST(Format, NumeroDoDocumento) {
  EXPECT_EQ(FormatarNumero(1234), "000.001.234");
  EXPECT_EQ(FormatarNumero(0), "000.000.000");
  EXPECT_EQ(FormatarNumero(999999999), "999.999.999");
}

// 2.675 is held in binary as slightly less than 2.675, so plain rounding would give 2,67, but the
// case requires 2,68. Four places pad 1234.5 to 1.234,5000.
TEST(Format, Valores) {
  const struct {
    const char* why;
    double v;
    int casas;
    const char* expected;
  } cases[] = {
      {"thousands with dots, decimals with comma", 1234567.891, 2, "1.234.567,89"},
      {"below a thousand", 100, 2, "100,00"},
      {"zero keeps its decimals", 0, 2, "0,00"},
      {"half rounds away from zero despite binary representation", 2.675, 2, "2,68"},
      {"negative", -1500.5, 2, "-1.500,50"},
      {"four decimal quantity", 1234.5, 4, "1.234,5000"},
      {"exactly a million", 1000000, 2, "1.000.000,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatarValor(c.v, c.casas), c.expected);
  }
  // FormatarDecimal keeps the decimal comma but prints no thousands dots.
  EXPECT_EQ(FormatarDecimal(1234.5, 2), "1234,50");
  EXPECT_EQ(FormatarDecimal(-23.5, 6), "-23,500000");
}

TEST(Format, Mascaras) {
  EXPECT_EQ(FormatarCNPJCPF("28796029000140"), "28.796.029/0001-40");
  EXPECT_EQ(FormatarCNPJCPF("01234567890"), "012.345.678-90");
  EXPECT_EQ(FormatarCNPJCPF("EXTERIOR"), "EXTERIOR");
  EXPECT_EQ(FormatarCNPJCPF("12ABC34501DE35"), "12.ABC.345/01DE-35") << "alphanumeric CNPJ";
  EXPECT_EQ(FormatarCNPJCPF("EXTERIOR123456"), "EXTERIOR123456") << "fourteen letters and digits, not a CNPJ";
  EXPECT_EQ(FormatarCEP("85601000"), "85601-000");
  // A seven-digit CEP is left-padded with a zero before the hyphen goes in.
  EXPECT_EQ(FormatarCEP("1310100"), "01310-100");
  EXPECT_EQ(FormatarCEP(""), "");
  EXPECT_EQ(FormatarChave("41181028796029000140570260000000081486169211"),
            "4118 1028 7960 2900 0140 5702 6000 0000 0814 8616 9211");
  EXPECT_EQ(FormatarPlaca("abc1d23"), "ABC-1D23");
}

TEST(Format, Datas) {
  const util::TDateTime t = util::EncodeDateTime({2018, 10, 31, 17, 47, 16});
  EXPECT_EQ(FormatarData(t), "31/10/2018");
  EXPECT_EQ(FormatarDataHora(t), "31/10/2018 17:47:16");
  EXPECT_EQ(FormatarDataHoraMinuto(t), "31/10/2018 17:47");
  // A zero date time prints as an empty string.
  EXPECT_EQ(FormatarDataHora(0), "");
}

TEST(Format, QuebraDeLinhas) {
  // Semicolons and <br>, in any letter case and also HTML-escaped, become newlines. A raw newline
  // and runs of spaces collapse to one space, and the trailing space is removed.
  EXPECT_EQ(QuebrarLinhas("a;b<br>c&LT;BR&GT;d<Br>e"), "a\nb\nc\nd\ne");
  EXPECT_EQ(QuebrarLinhas("DE ICMS\n        ISS  E IPI "), "DE ICMS ISS E IPI");
}

} // namespace reports
