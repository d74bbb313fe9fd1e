/*
 * Exercises the TConhecimentos collection of CT-e documents over a TCTeEngine. It covers loading
 * one or several documents from a single XML string, the state reported for a loaded cteProc,
 * business-rule validation with its exact error text, and file naming, saving and printing. Each
 * test builds its own engine and collection. Items come from CarregarXml or Adicionar, and Item
 * indexes them in the order they were added.
 */
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace dfe;
using namespace dfe::cte;

namespace {

// Reads a whole sample file from the shared samples folder into a string.
std::string sample(const char* name) {
  return test::read_file(test::shared_dir() / "samples" / name);
}

// A CT-e from scratch whose key agrees with its fields; SP, homologation.
void preencher(TCTe& c) {
  c.ide.cUF = 35;
  c.ide.dhEmi = util::EncodeDateTime({2024, 5, 6, 7, 8, 9});
  c.ide.serie = 1;
  c.ide.nCT = 10;
  c.ide.cCT = 10203040;
  c.ide.tpAmb = TTipoAmbiente::taHomologacao;
  c.emit.CNPJ = "11222333000181";
  c.emit.enderEmit.cMun = 3550308;
}

} // namespace

TEST(Conhecimentos, SplittingAndWrappers) {
  TCTeEngine engine;
  TConhecimentos c(engine);
  const std::string a = sample("cte-rodoviario-nao-assinado.xml");
  const std::string b = sample("cte-substituto-sem-namespace.xml");
  // Two documents joined by a newline are split into separate items in input order, so item 0 is
  // the road sample (nCT 4) and item 1 the substitute, which loads even without a namespace.
  EXPECT_TRUE(c.CarregarXml(a + "\n" + b));
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_EQ(c.Item(0).CTe.ide.nCT, 4);
  EXPECT_EQ(c.Item(1).CTe.ide.tpCTe, TTipoCTe::tcSubstituto);
  // A document loaded unsigned has no current signed XML, so XmlAssinadoAtual comes back empty.
  EXPECT_TRUE(c.Item(0).XmlAssinadoAtual().empty());

  // Limpar empties the collection, so the next load starts again at index 0.
  c.Limpar();
  const std::string proc =
      sample("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  // A cteProc wrapper loads as one item reported as confirmed and processed; its original text
  // keeps the whole wrapper, and that same text serves as its signed XML.
  EXPECT_TRUE(c.CarregarXml(proc));
  ASSERT_EQ(c.Count(), 1u);
  EXPECT_TRUE(c.Item(0).Confirmado());
  EXPECT_TRUE(c.Item(0).Processado());
  EXPECT_NE(c.Item(0).XmlOriginal().find("</cteProc>"), std::string::npos);
  EXPECT_EQ(c.Item(0).XmlAssinadoAtual(), c.Item(0).XmlOriginal());

  c.Limpar();
  // The closing CTe tag is missing, so CarregarXml returns false and nothing is kept.
  EXPECT_FALSE(c.CarregarXml("<CTe><infCte Id=\"CTe1\" versao=\"3.00\"></infCte>"));
  EXPECT_EQ(c.Count(), 0u);

  // With the regenerate flag the item holds the writer's output.
  EXPECT_TRUE(c.CarregarXml(a, true));
  // rfind with position 0 only matches at the start, so this checks that the stored text begins
  // with the UTF-8 declaration followed directly by a CTe element with a default namespace.
  EXPECT_EQ(
      c.Item(0).XmlOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=", 0),
      0u);
}

// Each row changes one field of a CT-e that is otherwise consistent and expects either no error or
// exactly one rule message; the engine is set to SP and homologation so that the fields from
// preencher agree with it.
TEST(Conhecimentos, RegrasDeNegocio) {
  TCTeEngine engine;
  engine.Configuracoes().WebServices().SetUF("SP");
  engine.Configuracoes().WebServices().SetAmbiente(TTipoAmbiente::taHomologacao);
  const struct {
    const char* why;
    void (*mudar)(TCTe&);
    const char* regra;
    bool depois_do_id = false; // the change applies to the Id built from the fields
  } k_cases[] = {
      {"all rules pass", [](TCTe&) {}, nullptr},
      {"series 889 passes", [](TCTe& c) { c.ide.serie = 889; }, nullptr},
      {"key digits differ from the fields",
       [](TCTe& c) { c.infCte.Id[10] = c.infCte.Id[10] == '9' ? '8' : '9'; }, cte::msg::k_regra_502,
       true},
      {"numeric code equal to the number", [](TCTe& c) { c.ide.cCT = c.ide.nCT; },
       cte::msg::k_regra_897},
      {"forbidden numeric code", [](TCTe& c) { c.ide.cCT = 12345678; }, cte::msg::k_regra_897},
      {"production document, homologation service",
       [](TCTe& c) { c.ide.tpAmb = TTipoAmbiente::taProducao; }, cte::msg::k_regra_252},
      {"series 890", [](TCTe& c) { c.ide.serie = 890; }, cte::msg::k_regra_503},
      {"emitter in another state", [](TCTe& c) { c.emit.enderEmit.cMun = 3304557; },
       cte::msg::k_regra_226},
  };
  // A fresh collection per row keeps the errors of one case out of the next.
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    TConhecimentos c(engine);
    Conhecimento& item = c.Adicionar();
    preencher(item.CTe);
    // Most changes are made before the Id is rebuilt, so the key still matches the changed fields
    // and only the targeted rule fires; the key-digit case runs afterwards, so that it alone
    // breaks the match.
    if (!k.depois_do_id)
      k.mudar(item.CTe);
    // The Id as the writer builds it from the fields.
    TCTe copia = item.CTe;
    // The writer runs on a copy, and only the Id it derives is taken back into the item.
    TCTeW(copia).GerarXml();
    item.CTe.infCte.Id = copia.infCte.Id;
    if (k.depois_do_id)
      k.mudar(item.CTe);
    std::string erros;
    const bool ok = c.ValidarRegrasNegocio(erros);
    if (!k.regra) {
      EXPECT_TRUE(ok) << erros;
      EXPECT_TRUE(erros.empty());
    } else {
      EXPECT_FALSE(ok);
      // The expected text is the k_erro_regras prefix, the document number, CRLF, the rule message
      // and a blank CRLF line; for nCT 10 and series 890 it is prefix + "10\r\n" + k_regra_503 +
      // "\r\n\r\n".
      EXPECT_EQ(erros, std::string(cte::msg::k_erro_regras) + std::to_string(item.CTe.ide.nCT) +
                           "\r\n" + k.regra + "\r\n\r\n");
    }
  }
  // An empty collection passes and replaces a non-empty erros string with an empty one rather than
  // appending to it.
  TConhecimentos vazio(engine);
  std::string erros = "x";
  EXPECT_TRUE(vazio.ValidarRegrasNegocio(erros));
  EXPECT_TRUE(erros.empty());
}

TEST(Conhecimentos, FileNamesSavingAndPrinting) {
  test::TempDir dir;
  TCTeEngine engine;
  engine.Configuracoes().Arquivos().SetPathCTe(dir.path().string());
  TConhecimentos c(engine);
  Conhecimento& item = c.Adicionar();
  // The freshly added item has no data to build a name from, so NomeArquivoCompleto throws.
  EXPECT_THROW(item.NomeArquivoCompleto(), ECTeException);
  ASSERT_TRUE(c.CarregarXml(sample("cte-rodoviario-nao-assinado.xml")));
  // CarregarXml appended after the blank item without clearing it, so the loaded document sits at
  // index 1.
  Conhecimento& lido = c.Item(1);
  // A name that already carries a folder is returned as given, and the path argument is ignored.
  EXPECT_EQ(lido.NomeArquivoCompleto("/outra/pasta/x.xml", "/ignorada"), "/outra/pasta/x.xml");
  const std::string padrao = lido.NomeArquivoCompleto();
  // The default name is the configured CTe folder plus the key and "-cte.xml".
  EXPECT_EQ(padrao, (dir.path() / (lido.Chave() + "-cte.xml")).string());
  EXPECT_TRUE(lido.GravarXml());
  EXPECT_EQ(test::read_file(padrao), lido.XmlOriginal());
  // The try block with FAIL checks both the exception type and its exact k_sem_dacte message.
  try {
    c.ImprimirPdf();
    FAIL();
  } catch (const ECTeException& e) {
    EXPECT_STREQ(e.what(), cte::msg::k_sem_dacte);
  }
  EXPECT_THROW(lido.Imprimir(), ECTeException);
}
