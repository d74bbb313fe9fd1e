// The certificate passwords of queued requests, encrypted at rest under a key
// file of the service's user alone.

#include "jobs/armazem_jobs.hpp"
#include "jobs/cofre_senhas.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Building the vault creates the key file: owner-only and exactly 32 bytes.
TEST(CofreSenhas, EncryptsUnderAKeyFileOfItsOwnAndReadsBackOnlyWhatItWrote) {
  test::TempDir dir;
  const fs::path arquivo = dir.path() / "jobs.chave";
  const jobs::TCofreSenhas cofre(arquivo);
  struct stat st {};
  ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  const std::string cifrada = cofre.Cifrar("s3nh@ do certificado");
  EXPECT_EQ(cifrada.find("s3nh@"), std::string::npos);
  // Two encryptions of the same text differ, so equal ciphertexts never reveal equal passwords.
  EXPECT_NE(cofre.Cifrar("s3nh@ do certificado"), cifrada) << "a new nonce each time";
  EXPECT_EQ(cofre.Decifrar(cifrada), "s3nh@ do certificado");
  EXPECT_EQ(cofre.Decifrar(cofre.Cifrar("")), "");
  // The same key file after a restart.
  EXPECT_EQ(jobs::TCofreSenhas(arquivo).Decifrar(cifrada), "s3nh@ do certificado");

  std::string alterada = cifrada;
  // The character is swapped between A and B so it changes whatever it was.
  alterada[alterada.size() - 3] = alterada[alterada.size() - 3] == 'A' ? 'B' : 'A';
  const jobs::TCofreSenhas outro(dir.path() / "outra.chave");
  // Each input must be refused: a tampered ciphertext, plain text, a bare or malformed prefix, and
  // text sealed under another key file.
  for (const std::string& texto : {alterada, std::string("s3nh@ do certificado"), std::string("aes256gcm:!!"),
                                   std::string("aes256gcm:"), outro.Cifrar("x")})
    EXPECT_FALSE(cofre.Decifrar(texto)) << texto;
}

TEST(CofreSenhas, RefusesAKeyFileThatIsNotOne) {
  test::TempDir dir;
  dir.write("curta.chave", "0123456789");
  EXPECT_THROW(jobs::TCofreSenhas(dir.path() / "curta.chave"), jobs::EArmazemJobs);
  // The link points at a file that does not exist, so creating a key would have to write through
  // it.
  fs::create_symlink(dir.path() / "alvo.chave", dir.path() / "link.chave");
  EXPECT_THROW(jobs::TCofreSenhas(dir.path() / "link.chave"), jobs::EArmazemJobs);
  EXPECT_FALSE(fs::exists(dir.path() / "alvo.chave")) << "no key written through a link";
}

} // namespace
