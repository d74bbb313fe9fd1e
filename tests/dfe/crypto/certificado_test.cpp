/*
 * Checks how certificate subject and issuer strings are parsed: the company name and CNPJ or CPF
 * taken from the CN, the authority name taken from the issuer, and the check-digit rules those
 * depend on.
 */
#include "dfe/crypto/certificado.hpp"

#include <gtest/gtest.h>

using namespace dfe::crypto;

// The name is the CN up to a colon, else to the next comma or the end; the document comes from the
// 14 characters after the colon. "12345678909, O" leaves the CPF 12345678909, while
// "11.222.333/000" holds only 12 digits and yields nothing.
TEST(Certificado, RazaoECnpjDoSubject) {
  const struct {
    const char* why;
    const char* subject;
    const char* razao;
    const char* cnpj;
  } k_cases[] = {
      {"name, colon and valid CNPJ", "C=BR, O=ICP-Brasil, CN=EMPRESA TESTE LTDA:11222333000181",
       "EMPRESA TESTE LTDA", "11222333000181"},
      {"invalid check digits leave the CNPJ empty", "C=BR, CN=EMPRESA:11222333000182", "EMPRESA",
       ""},
      {"no colon: whole CN up to the comma", "CN=TRANSPORTES LTDA, O=ICP-Brasil",
       "TRANSPORTES LTDA", ""},
      {"no colon and CN last: to the end", "C=BR, CN=TRANSPORTES LTDA", "TRANSPORTES LTDA", ""},
      {"CPF after the colon, next RDN cut off by the 14 characters",
       "CN=FULANO DE TAL:12345678909, OU=RFB", "FULANO DE TAL", "12345678909"},
      {"formatted CNPJ keeps only the digits of 14 characters", "CN=X:11.222.333/0001-81", "X", ""},
      {"alphanumeric CNPJ", "C=BR, CN=EMPRESA ALFA LTDA:12ABC34501DE35, OU=RFB",
       "EMPRESA ALFA LTDA", "12ABC34501DE35"},
      {"alphanumeric CNPJ with wrong check digits", "CN=EMPRESA ALFA LTDA:12ABC34501DE36",
       "EMPRESA ALFA LTDA", ""},
      {"lower case is not the certificate's form", "CN=EMPRESA ALFA LTDA:12abc34501de35",
       "EMPRESA ALFA LTDA", ""},
      {"no CN at all", "C=BR, O=ICP-Brasil", "", ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(razao_do_subject(c.subject), c.razao);
    EXPECT_EQ(cnpj_do_subject(c.subject), c.cnpj);
  }
}

// The authority name is the CN text before RFB, dropping the generation after it; without RFB the
// CN runs to the next comma or the end.
TEST(Certificado, CertificadoraDoIssuer) {
  const struct {
    const char* why;
    const char* issuer;
    const char* certificadora;
  } k_cases[] = {
      {"authority name before RFB and its generation", "C=BR, O=ICP-Brasil, CN=AC SOLUTI RFB v5", "AC SOLUTI"},
      {"no RFB: up to the comma", "CN=AC TESTE v2, O=ICP-Brasil", "AC TESTE v2"},
      {"no RFB and last: to the end", "C=BR, CN=AC RAIZ", "AC RAIZ"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(certificadora_do_issuer(c.issuer), c.certificadora);
  }
}

// cnpj_valido needs exactly 14 digits, right check digits and more than one distinct digit;
// cpf_valido keeps the same rules for 11 digits.
TEST(Certificado, DigitosVerificadores) {
  EXPECT_TRUE(cnpj_valido("11222333000181"));
  EXPECT_TRUE(cnpj_valido("06157250000116"));
  EXPECT_FALSE(cnpj_valido("11222333000180"));
  EXPECT_FALSE(cnpj_valido("00000000000000")) << "repeated digits";
  EXPECT_FALSE(cnpj_valido("1122233300018")) << "13 digits";
  EXPECT_TRUE(cpf_valido("12345678909"));
  EXPECT_FALSE(cpf_valido("12345678900"));
  EXPECT_FALSE(cpf_valido("11111111111"));
}
