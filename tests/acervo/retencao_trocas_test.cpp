// Retention of the exchange files: only they go, only past the period, and
// nothing is reached through a link.

#include "acervo/retencao_trocas.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

// Accepted names are an identifier, a hyphen, a known kind such as sta, rec or ped-eve, then
// optionally -soap and then a counter, in that order, ending in .xml.
TEST(RetencaoTrocas, KnowsTheExchangeFilesByName) {
  for (const char* nome : {"20261216103000-ped-sta.xml", "20261216103000-sta.xml", "123-env-lot.xml", "123-rec.xml",
                           "123-rec-soap.xml", "456-ped-rec.xml", "456-pro-rec-2.xml", "9-ped-eve-soap-3.xml",
                           "9-eve.xml", "7-ped-sit.xml", "7-sit.xml", "1-ped-cad.xml", "1-cad.xml", "2-ped-cons.xml",
                           "2-cons.xml", "ID35261122233300018157001000000001000000009-ped-inu.xml", "X1-inu.xml"})
    EXPECT_TRUE(acervo::ArquivoDeTroca(nome)) << nome;
  // Documents, events, an empty identifier, one with a blank or a leading dot, other or extra
  // extensions, a counter before -soap, -soap alone and unknown kinds are all refused.
  for (const char* nome : {"35261211222333000181570010000000011000000010-cte.xml",
                           "35261211222333000181580010000000011000000010-mdfe.xml",
                           "1101113526121122233300018157001000000001100000001001-procEventoCTe.xml",
                           "35261211222333000181570010000000011000000010-CTeDFe.xml",
                           "3526112223330001815700100000000100000000-procInutCTe.xml", "-sta.xml", "a b-sta.xml",
                           "123-sta.txt", "123-sta", "123-sta-soap-x.xml", "123-rec.xml.tmp", "123-sta-2-soap.xml",
                           "123-soap.xml", "123-xyz.xml", "sta.xml", ".123-sta.xml"})
    EXPECT_FALSE(acervo::ArquivoDeTroca(nome)) << nome;
}

class RetencaoPastas : public ::testing::Test {
protected:
  // Writes a file and backdates its modification time by whole days from the fixture's fixed
  // clock, so ages are exact: with a 30-day period, 29 days stays and 31 goes.
  fs::path escrever(const std::string& relativo, int dias_atras) {
    const fs::path p = m_dir.write(relativo, "<x/>");
    fs::last_write_time(p, m_agora - std::chrono::hours(24) * dias_atras);
    return p;
  }
  // Always passes the same m_agora, so the comparison with the backdated times does not drift
  // while the test runs.
  acervo::TResumoRetencao expurgar(int dias) { return acervo::ExpurgarTrocas(m_dir.path() / "xml", dias, m_agora); }

  test::TempDir m_dir;
  fs::file_time_type m_agora = fs::file_time_type::clock::now();
};

TEST_F(RetencaoPastas, RemovesOnlyOldExchangeFilesOfTheXmlFolderAndItsEmitterFolders) {
  const fs::path velhas[] = {escrever("xml/E1/20250101000000-ped-sta.xml", 40), escrever("xml/E1/77-rec.xml", 31),
                             escrever("xml/20250101000000-sta.xml", 100)};
  // Only files directly in xml or in a folder one level below it are looked at. The eventos and
  // pdf folders inside E1, and the folder outside xml, keep even very old exchange files.
  const fs::path ficam[] = {
      escrever("xml/E1/20261216000000-ped-sta.xml", 29),                            // within the period
      escrever("xml/E1/35261211222333000181570010000000011000000010-cte.xml", 400), // a document
      escrever("xml/E1/eventos/9-ped-eve.xml", 400),                                // not an emitter folder
      escrever("xml/E1/pdf/1-sta.xml", 400),
      escrever("fora/1-sta.xml", 400), // outside the xml folder
  };
  // Links: a file and a folder named as exchanges, pointing outside.
  fs::create_symlink(m_dir.path() / "fora" / "1-sta.xml", m_dir.path() / "xml" / "E1" / "2-sta.xml");
  // Neither link may be followed: fora/1-sta.xml is 400 days old and must survive, and the link
  // 2-sta.xml is kept although its name matches.
  fs::create_directory_symlink(m_dir.path() / "fora", m_dir.path() / "xml" / "LINK");

  // A period of 0 turns retention off instead of counting every file as old.
  EXPECT_EQ(expurgar(0).removidos, 0) << "0 keeps everything";
  for (const auto& p : velhas) EXPECT_TRUE(fs::exists(p));

  const auto r = expurgar(30);
  EXPECT_EQ(r.removidos, 3);
  EXPECT_EQ(r.falhas, 0);
  for (const auto& p : velhas) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : ficam) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_symlink(m_dir.path() / "xml" / "E1" / "2-sta.xml"));
}

TEST_F(RetencaoPastas, AMissingFolderIsNothingToDo) {
  // A missing root gives neither removals nor failures and raises no error.
  const auto r = acervo::ExpurgarTrocas(m_dir.path() / "nao-existe", 30, m_agora);
  EXPECT_EQ(r.removidos + r.falhas, 0);
}

} // namespace
