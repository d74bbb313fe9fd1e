/*
 * Loads a processed MDF-e from disk into a TManifestos collection and checks that it comes back
 * confirmed, with its signed text kept as the original. It then regenerates and saves the
 * manifest. It also checks that a missing file and ImprimirPdf each throw EMDFeException.
 */
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace dfe;
using namespace dfe::mdfe;

TEST(Manifestos, LoadingSavingAndPrinting) {
  test::TempDir dir;
  TMDFeEngine engine;
  engine.Configuracoes().Arquivos().SetPathMDFe(dir.path().string());
  TManifestos m(engine);
  const auto proc =
      test::shared_dir() /
      "samples/derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml";
  EXPECT_TRUE(m.CarregarArquivo(proc.string()));
  ASSERT_EQ(m.Count(), 1u);
  Manifesto& item = m.Item(0);
  EXPECT_EQ(item.NomeArquivo, proc.string());
  EXPECT_TRUE(item.Confirmado());
  EXPECT_EQ(item.XmlAssinadoAtual(), item.XmlOriginal());
  EXPECT_GT(item.MDFe.infDoc.infMunDescarga.front().cMunDescarga, 0);

  // Regenerated: the same key, so the file name keeps its folder.
  item.GerarXml();
  EXPECT_EQ(item.NomeArquivo, proc.string());
  // Saving moves NomeArquivo into the configured MDF-e folder, named as the key followed by
  // "-mdfe.xml".
  EXPECT_TRUE(item.GravarXml());
  EXPECT_EQ(item.NomeArquivo, (dir.path() / (item.Chave() + "-mdfe.xml")).string());
  EXPECT_EQ(test::read_file(item.NomeArquivo), item.XmlOriginal());

  // A missing path throws instead of making CarregarArquivo return false.
  EXPECT_THROW(m.CarregarArquivo((dir.path() / "nao-existe.xml").string()), EMDFeException);
  try {
    m.ImprimirPdf();
    FAIL();
  } catch (const EMDFeException& e) {
    EXPECT_STREQ(e.what(), mdfe::msg::k_sem_damdfe);
  }
}
