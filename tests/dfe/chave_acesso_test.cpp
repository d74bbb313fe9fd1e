/*
 * Checks the access-key helpers: the modulo 11 check digit, building a 44-character key from its
 * fields, drawing and vetting the random numeric code, reading fields back out of a key or a
 * prefixed Id, and validating keys and CNPJ/CPF numbers, alphanumeric CNPJs included. Known keys
 * tie generation, validation and the extractors to one layout: state, year and month, CNPJ, model,
 * series, number, emission type, code and check digit.
 */
#include "dfe/chave_acesso.hpp"

#include "util/text.hpp"

#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Each case writes only its last digits; util::pad_left fills the rest up to the 43 characters a
// key has before its check digit.
std::string tail43(const char* tail) { return util::pad_left(tail, 43); }

} // namespace

// With weights 2 to 9 from the right: "6" gives 12, remainder 1, digit 0; "13" gives 3*2+1*3=9,
// digit 11-9=2; "5" gives 10, digit 1. In "100000000" the 1 is ninth from the right and takes
// weight 2 again, so the remainder is 2 and the digit 9.
TEST(ChaveAcesso, DigitoModulo11) {
  const struct {
    const char* why;
    const char* tail;
    int dv;
  } k_cases[] = {
      {"remainder 0 gives 0", "0", 0},
      {"remainder 1 gives 0", "6", 0},
      {"remainder 9 gives 2", "13", 2},
      {"remainder 10 gives 1", "5", 1},
      {"weights wrap after 9", "100000000", 9},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DigitoModulo11(tail43(c.tail)), c.dv);
  }
}

TEST(ChaveAcesso, GerarChaveAcessoMatchesAPublishedKey) {
  // Key of an authorised CT-e: RN, February 2021, series 1, number 781.
  const util::TDateTime emissao = util::EncodeDateTime({2021, 2, 15, 10, 0, 0, 0});
  // Arguments are state, date, CNPJ, series, number, emission type, code and model; the key places
  // them as 24 | 2102 | 31626841000132 | 57 | 001 | 000000781 | 1 | 74640125 | 9, with the CNPJ's
  // punctuation dropped.
  EXPECT_EQ(GerarChaveAcesso(24, emissao, "31.626.841/0001-32", 1, 781, 1, 74640125, 57),
            "24210231626841000132570010000007811746401259");
}

TEST(ChaveAcesso, FieldsArePaddedAndCut) {
  const util::TDateTime emissao = util::EncodeDateTime({2023, 11, 1, 0, 0, 0, 0});
  const std::string key = GerarChaveAcesso(35, emissao, "1234", 1234, 1234567890, 1, 123456789, 58);
  ASSERT_EQ(key.size(), 44u);
  // Fields are zero-filled on the left or cut keeping their leftmost characters: CNPJ 1234 becomes
  // 00000000001234, series 1234 becomes 123, number 1234567890 becomes 123456789, code 123456789
  // becomes 12345678.
  EXPECT_EQ(key.substr(0, 43), "3523110000000000123458123123456789112345678");
  EXPECT_EQ(key[43] - '0', DigitoModulo11(key.substr(0, 43)));
}

TEST(ChaveAcesso, DrawnCodeIsValidAndEndsInTheKey) {
  // A code of 0 makes GerarChaveAcesso draw one, and the drawn code must pass the same rule as any
  // given code.
  const std::string key = GerarChaveAcesso(35, util::EncodeDateTime({2024, 5, 1}), "11222333000181", 1, 7, 1, 0, 57);
  const int drawn = ExtrairCodigoChaveAcesso(key);
  EXPECT_TRUE(CodigoNumericoValido(drawn, 7));
  // Generating again with the code the model kept gives the same key.
  EXPECT_EQ(GerarChaveAcesso(35, util::EncodeDateTime({2024, 5, 1}), "11222333000181", 1, 7, 1, drawn, 57), key);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(CodigoNumericoValido(GerarCodigoNumerico(5), 5));
}

// A code fails when it equals the number, repeats one digit (zero included) or is an ascending
// eight-digit run read with leading zeros, 9 wrapping to 0 as in 90123456; 12345679 breaks the run
// and passes.
TEST(ChaveAcesso, CodigoNumericoValido) {
  const struct {
    const char* why;
    int codigo, numero;
    bool ok;
  } k_cases[] = {
      {"ordinary code", 10203040, 1, true},
      {"equal to the number", 4711, 4711, false},
      {"all zeros", 0, 1, false},
      {"repeated digit", 77777777, 1, false},
      {"ascending run", 12345678, 1, false},
      {"ascending run with leading zero", 1234567, 1, false},
      {"wrapping run", 90123456, 1, false},
      {"near a run", 12345679, 1, true},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CodigoNumericoValido(c.codigo, c.numero), c.ok);
  }
}

// Extractors skip the CTe prefix of an Id; the model comes back as text, the other fields as
// numbers, and "ab" gives 0 for the state.
TEST(ChaveAcesso, Extractors) {
  const std::string id = "CTe24210231626841000132570010000007811746401259";
  EXPECT_EQ(ExtrairModeloChaveAcesso(id), "57");
  EXPECT_EQ(ExtrairUFChaveAcesso(id), 24);
  EXPECT_EQ(ExtrairCodigoChaveAcesso(id), 74640125);
  EXPECT_EQ(ExtrairDigitoChaveAcesso(id), 9);
  EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(id), 1);
  EXPECT_EQ(ExtrairCNPJChaveAcesso(id), "31626841000132");
  EXPECT_EQ(ExtrairNumeroChaveAcesso(id), 781);
  EXPECT_EQ(ExtrairSerieChaveAcesso(id), 1);
  EXPECT_EQ(ExtrairUFChaveAcesso("ab"), 0);
}

// A valid key needs 44 characters after any prefix, a known state, a month from 1 to 12, right
// CNPJ or CPF digits in the emitter field (a CPF zero-filled, as 00052998224725) and the right
// check digit; letters pass only in CNPJ positions and in upper case.
TEST(ChaveAcesso, ChaveAcessoValida) {
  const struct {
    const char* why;
    const char* key;
    bool ok;
  } k_cases[] = {
      {"authorised key", "24210231626841000132570010000007811746401259", true},
      {"with Id prefix", "CTe24210231626841000132570010000007811746401259", true},
      {"CPF emitter", "24210200052998224725570010000007811746401258", true},
      {"wrong check digit", "24210231626841000132570010000007811746401250", false},
      {"too short", "2421023162684100013257001000000781174640125", false},
      {"letters inside", "2421023162684100013257001000000781174640125X", false},
      {"unknown state", "99210231626841000132570010000007811746401250", false},
      {"month 13", "24211331626841000132570010000007811746401255", false},
      {"invalid CNPJ", "24210231626841000133570010000007811746401250", false},
      {"alphanumeric CNPJ", "43261212ABC34501DE35570010000012341123456784", true},
      {"alphanumeric CNPJ in an Id", "CTe43261212ABC34501DE35570010000012341123456784", true},
      {"alphanumeric key, wrong check digit", "43261212ABC34501DE35570010000012341123456785", false},
      {"alphanumeric CNPJ, wrong CNPJ digits", "43261212ABC34501DE36570010000012341123456786", false},
      {"letter outside the CNPJ, right digit", "43261212ABC34501DE355A0010000012341123456780", false},
      {"lower case in a document key", "43261212abc34501de35570010000012341123456784", false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ChaveAcessoValida(c.key), c.ok);
  }
}

TEST(ChaveAcesso, AlphanumericKeyGeneratedAndRead) {
  // The lower-case formatted CNPJ is stripped and upper-cased; the check digit, 4, is computed
  // over the key with its letters.
  const std::string key = GerarChaveAcesso(43, util::EncodeDateTime({2026, 12, 1}), "12.abc.345/01de-35", 1, 1234, 1,
                                           12345678, 57);
  EXPECT_EQ(key, "43261212ABC34501DE35570010000012341123456784");
  EXPECT_TRUE(ChaveAcessoValida(key));
  EXPECT_EQ(DigitoModulo11(key.substr(0, 43)), 4);
  const std::string id = "CTe" + key;
  EXPECT_EQ(ExtrairCNPJChaveAcesso(id), "12ABC34501DE35");
  EXPECT_EQ(ExtrairModeloChaveAcesso(id), "57");
  EXPECT_EQ(ExtrairNumeroChaveAcesso(id), 1234);
  EXPECT_EQ(ExtrairCodigoChaveAcesso(id), 12345678);
  EXPECT_EQ(ExtrairDigitoChaveAcesso(id), 4);
  // Reading is laxer than validating: the extractor upper-cases a lower-case key that
  // ChaveAcessoValida rejects.
  EXPECT_EQ(ExtrairCNPJChaveAcesso("43261212abc34501de35570010000012341123456784"), "12ABC34501DE35");
}

TEST(ChaveAcesso, CNPJAndCPF) {
  // Punctuation is ignored and letters count in an alphanumeric CNPJ; a repeated-digit number such
  // as 11111111111 fails even though its check digits work out.
  EXPECT_TRUE(CNPJValido("11.222.333/0001-81"));
  EXPECT_TRUE(CNPJValido("12.ABC.345/01DE-35"));
  EXPECT_FALSE(CNPJValido("12.ABC.345/01DE-36"));
  EXPECT_FALSE(CNPJValido("11222333000182"));
  EXPECT_FALSE(CNPJValido("00000000000000"));
  EXPECT_TRUE(CPFValido("529.982.247-25"));
  EXPECT_FALSE(CPFValido("52998224726"));
  EXPECT_FALSE(CPFValido("11111111111"));
}
