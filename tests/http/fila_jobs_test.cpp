// What a queued request keeps of its headers: the settings, the certificate
// password only encrypted.

#include "http/fila_jobs.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(FilaJobs, KeepsTheSettingsHeadersWithThePasswordEncrypted) {
  test::TempDir dir;
  const jobs::TCofreSenhas cofre(dir.path() / "jobs.chave");
  const TNameValueList headers = {{"X-Token-Emissor", "E1"},
                                  {"x-senha-certificado", "segredo-do-pfx"},
                                  {"X-Serie-Certificado", "ABC"},
                                  {"Authorization", "Basic ZXJwOnNlbmhh"}};
  const std::string guardada = ConfiguracaoDosCabecalhos(headers, cofre);
  EXPECT_EQ(guardada.find("segredo-do-pfx"), std::string::npos) << guardada;
  EXPECT_EQ(guardada.find("Authorization"), std::string::npos) << guardada;

  const auto configuracoes = ConfiguracaoDoJob(guardada, cofre);
  EXPECT_EQ(configuracoes->GetSenhaCertificado(), "segredo-do-pfx");
  EXPECT_EQ(configuracoes->GetTokenEmissor(), "E1");
  EXPECT_EQ(configuracoes->GetNumeroSerieCertificado(), "ABC");
  // Another key (the key file lost or replaced): no password, never the text.
  EXPECT_EQ(ConfiguracaoDoJob(guardada, jobs::TCofreSenhas(dir.path() / "outra.chave"))->GetSenhaCertificado(), "");
}

} // namespace
} // namespace http
