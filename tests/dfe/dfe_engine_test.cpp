/*
 * Tests the file-system helpers of the engines. MontarCaminho builds and creates folder levels
 * from the Arquivos flags, and CaminhoCTe and CaminhoEvento choose base folders and literals.
 * SalvarArquivoXml normalises the encoding and replaces files atomically, and GerarErro logs
 * through a hook and throws unless the hook handles the error. GravarArquivoNovo never overwrites
 * an existing file, not even when several threads write the same name. Every test works inside its
 * own temporary folder.
 */
#include "dfe/cte/cte_engine.hpp"
#include "dfe/gravar_arquivo.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace dfe;
namespace fs = std::filesystem;

namespace {

// A fixed moment that yields the levels "2024", "03" and "07" in the expected paths.
const util::TDateTime k_7_mar_2024 = util::EncodeDateTime({2024, 3, 7, 10, 0, 0, 0});

// Each flag adds one level below the base, and the level is created on disk; CNPJ and IE are
// reduced to digits, the model comes from the description argument when it is given, a month
// without a year becomes "202403", and the day forces the month.
TEST(MontarCaminho, AddsTheLevelsOfTheFlags) {
  struct Flags {
    bool cnpj = false, ie = false, modelo = false, ano = false, mes = false, dia = false,
         literal = false;
  };
  const struct {
    const char* why;
    Flags flags;
    const char* literal;
    const char* modelo;
    const char* relativo;
  } k_cases[] = {
      {"no flag: the base itself", {}, "CTe", "", ""},
      {"CNPJ digits", {.cnpj = true}, "", "", "11222333000181/"},
      {"IE digits", {.ie = true}, "", "", "123456789/"},
      {"model from the engine", {.modelo = true}, "", "", "CTe/"},
      {"model from the description", {.modelo = true}, "", "GTVe", "GTVe/"},
      {"year", {.ano = true}, "", "", "2024/"},
      {"year and month", {.ano = true, .mes = true}, "", "", "2024/03/"},
      {"month without year joins them", {.mes = true}, "", "", "202403/"},
      {"day brings the month", {.dia = true}, "", "", "202403/07/"},
      {"year, month and day", {.ano = true, .dia = true}, "", "", "2024/03/07/"},
      {"literal", {.literal = true}, "Evento", "", "Evento/"},
      {"every level in order",
       {.cnpj = true, .ie = true, .modelo = true, .ano = true, .mes = true, .literal = true},
       "Inu",
       "CTeOS",
       "11222333000181/123456789/CTeOS/2024/03/Inu/"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir dir;
    cte::TCTeEngine engine;
    auto& arq = engine.Configuracoes().Arquivos();
    arq.SetSepararPorCNPJ(c.flags.cnpj);
    arq.SetSepararPorIE(c.flags.ie);
    arq.SetSepararPorModelo(c.flags.modelo);
    arq.SetSepararPorAno(c.flags.ano);
    arq.SetSepararPorMes(c.flags.mes);
    arq.SetSepararPorDia(c.flags.dia);
    arq.SetAdicionarLiteral(c.flags.literal);
    const std::string base = dir.path().string() + "/base";
    // The formatted "11.222.333/0001-81" becomes the level "11222333000181", and "123.456.789"
    // becomes "123456789".
    const std::string caminho = engine.MontarCaminho(base, c.literal, "11.222.333/0001-81",
                                                     "123.456.789", k_7_mar_2024, c.modelo);
    EXPECT_EQ(caminho, base + "/" + c.relativo);
    EXPECT_TRUE(fs::is_directory(caminho));
  }
}

// A base that already ends in the literal gets no second copy of it: ".../Inu" with literal "Inu"
// yields base + "/".
TEST(MontarCaminho, LiteralIsNotRepeatedAndOrderIsFixedOnFirstUse) {
  test::TempDir dir;
  cte::TCTeEngine engine;
  auto& arq = engine.Configuracoes().Arquivos();
  arq.SetAdicionarLiteral(true);
  const std::string base = dir.path().string() + "/Inu";
  EXPECT_EQ(engine.MontarCaminho(base, "Inu", "", "", 0, ""), base + "/");
  // After the first call the level layout is fixed, so enabling the year here adds nothing.
  arq.SetSepararPorAno(true);
  EXPECT_EQ(engine.MontarCaminho(dir.path().string(), "Inu", "", "", k_7_mar_2024, ""),
            dir.path().string() + "/Inu/")
      << "flags changed after the first use do not add levels";
}

// Without a CTe folder, CaminhoCTe uses PathSalvar; whichever folder is chosen is created.
TEST(MontarCaminho, DocumentFoldersFallBackToPathSalvar) {
  test::TempDir dir;
  cte::TCTeEngine engine;
  auto& arq = engine.Configuracoes().Arquivos();
  arq.SetPathSalvar(dir.path().string() + "/salvar");
  EXPECT_EQ(engine.CaminhoCTe(0, "", "", 57), dir.path().string() + "/salvar/");
  EXPECT_TRUE(fs::is_directory(dir.path() / "salvar"));

  arq.SetPathCTe(dir.path().string() + "/docs");
  EXPECT_EQ(engine.CaminhoCTe(0, "", "", 57), dir.path().string() + "/docs/");
  EXPECT_TRUE(fs::is_directory(dir.path() / "docs"));
}

// The model code chooses the literal: 57 gives CTe, 64 gives GTVe, 67 gives CTeOS and 0 falls back
// to CTe; CaminhoEvento adds "Evento" and then the event code.
TEST(MontarCaminho, ModelCodeNamesTheDocumentLiteral) {
  const struct {
    int codigo;
    const char* nivel;
  } k_cases[] = {{57, "CTe"}, {64, "GTVe"}, {67, "CTeOS"}, {0, "CTe"}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.codigo);
    test::TempDir dir;
    cte::TCTeEngine engine;
    engine.Configuracoes().Arquivos().SetPathCTe(dir.path().string());
    engine.Configuracoes().Arquivos().SetAdicionarLiteral(true);
    EXPECT_EQ(engine.CaminhoCTe(0, "", "", c.codigo), dir.path().string() + "/" + c.nivel + "/");
  }
  test::TempDir dir;
  mdfe::TMDFeEngine mdfe;
  mdfe.Configuracoes().Arquivos().SetPathEvento(dir.path().string());
  mdfe.Configuracoes().Arquivos().SetAdicionarLiteral(true);
  EXPECT_EQ(mdfe.CaminhoEvento("110111", "", "", 0), dir.path().string() + "/Evento/110111/");
}

class SalvarArquivoXml : public ::testing::Test {
protected:
  test::TempDir dir;
  cte::TCTeEngine engine;
  // Writes doc.xml into the temporary folder, expecting success, and returns the bytes on disk.
  std::string salvar(const std::string& xml, ConteudoUtf8 utf8) {
    EXPECT_TRUE(engine.SalvarArquivoXml("doc.xml", xml, dir.path().string(), utf8));
    return test::read_file(dir.path() / "doc.xml");
  }
};

// The encoding declaration is searched for only in the first 50 characters; without a UTF-8
// declaration, content marked as not UTF-8 is converted from Windows-1252, any other declaration
// is replaced, and "<->" markers are stripped.
TEST_F(SalvarArquivoXml, EncodingRules) {
  const std::string decl = R"(<?xml version="1.0" encoding="UTF-8"?>)";
  const struct {
    const char* why;
    std::string xml;
    ConteudoUtf8 utf8;
    std::string gravado;
  } k_cases[] = {
      {"declares UTF-8: unchanged", R"(<?xml version="1.0" encoding="utf-8"?><a>ç</a>)",
       ConteudoUtf8::nao, R"(<?xml version="1.0" encoding="utf-8"?><a>ç</a>)"},
      {"no declaration, UTF-8 content: only the declaration", "<a>ç</a>", ConteudoUtf8::sim,
       decl + "<a>ç</a>"},
      {"no declaration, Windows-1252 content: converted", "<a>\xE7\x80</a>", ConteudoUtf8::nao,
       decl + "<a>ç€</a>"},
      {"another encoding declared: replaced, not doubled",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xE7</a>", ConteudoUtf8::nao,
       decl + "<a>ç</a>"},
      {"declaration beyond the first 50 characters does not count",
       "<a>" + std::string(50, ' ') + "encoding utf-8</a>", ConteudoUtf8::sim,
       decl + "<a>" + std::string(50, ' ') + "encoding utf-8</a>"},
      {"markers removed", decl + "<a><-><->x<-><-></a>", ConteudoUtf8::nao, decl + "<a>x</a>"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(salvar(c.xml, c.utf8), c.gravado);
  }
}

// The folder comes from the file name first, then from the folder argument, then from PathSalvar.
TEST_F(SalvarArquivoXml, FolderFromNameThenArgumentThenPathSalvar) {
  const std::string d = dir.path().string();
  engine.Configuracoes().Arquivos().SetPathSalvar(d + "/salvar");
  EXPECT_TRUE(engine.SalvarArquivoXml(d + "/proprio/a.xml", "<a/>", d + "/argumento"));
  EXPECT_TRUE(engine.SalvarArquivoXml("b.xml", "<b/>", d + "/argumento"));
  EXPECT_TRUE(engine.SalvarArquivoXml("c.xml", "<c/>"));
  EXPECT_TRUE(fs::exists(d + "/proprio/a.xml"));
  EXPECT_TRUE(fs::exists(d + "/argumento/b.xml"));
  EXPECT_TRUE(fs::exists(d + "/salvar/c.xml"));
}

TEST_F(SalvarArquivoXml, ReplacesAtomicallyAndLeavesNoTemporaryFile) {
  salvar("<velho/>", ConteudoUtf8::sim);
  EXPECT_EQ(salvar("<novo/>", ConteudoUtf8::sim),
            R"(<?xml version="1.0" encoding="UTF-8"?><novo/>)");
  // A target that cannot be replaced (a folder) fails without leftovers.
  fs::create_directory(dir.path() / "pasta.xml");
  // The target is a directory, so the write throws EDFeException; the listing then shows that no
  // temporary file remains.
  EXPECT_THROW(engine.SalvarArquivoXml("pasta.xml", "<a/>", dir.path().string()), EDFeException);
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(dir.path()))
    nomes.push_back(e.path().filename());
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes, (std::vector<std::string>{"doc.xml", "pasta.xml"}));
}

TEST_F(SalvarArquivoXml, MissingFileNameGoesThroughGerarErro) {
  try {
    engine.SalvarArquivoXml("", "<a/>", dir.path().string());
    FAIL() << "no error";
  } catch (const EDFeException& e) {
    // The message joins "Erro ao salvar." and the cause with CRLF.
    EXPECT_STREQ(e.what(), "Erro ao salvar.\r\nNome de arquivo não informado");
    EXPECT_STREQ(e.ClassName(), "EDFeException");
  }
}

// GerarErro logs "ERRO: " plus the message, adding CRLF and the cause's text when a cause is
// given, then throws unless the hook sets tratado.
TEST(GerarErro, LogsThenRaisesUnlessTheHookHandlesIt) {
  cte::TCTeEngine engine;
  std::vector<std::string> linhas;
  bool tratar = false;
  engine.SetOnGerarLog([&](const std::string& linha, bool& tratado) {
    linhas.push_back(linha);
    tratado = tratar;
  });
  const EDFeException causa("causa");
  EXPECT_THROW(engine.GerarErro("Falhou", &causa), EDFeException);
  tratar = true;
  EXPECT_NO_THROW(engine.GerarErro("Tratado"));
  EXPECT_EQ(linhas, (std::vector<std::string>{"ERRO: Falhou\r\ncausa", "ERRO: Tratado"}));
  // When the hook handles the failure, SalvarArquivoXml reports false instead of throwing.
  EXPECT_FALSE(engine.SalvarArquivoXml("", "<a/>")) << "a handled failure reports false";
}

TEST(Exceptions, ClassNamesAreTheDesignNames) {
  EXPECT_EQ(ClassNameOf(ECTeException("x")), "ECTeException");
  EXPECT_EQ(ClassNameOf(EMDFeException("x")), "EMDFeException");
  EXPECT_EQ(ClassNameOf(ENFeException("x")), "ENFeException");
  // Exceptions outside the library get their qualified standard name.
  EXPECT_EQ(ClassNameOf(std::runtime_error("x")), "std::runtime_error");
}

} // namespace

// Exchange files are never overwritten: writers of one name in the same
// instant each get a name of their own ("-2", "-3" ... before the extension),
// every file complete, no temporary file left.
TEST(GravarArquivoNovo, NeverReplacesAFileEvenUnderConcurrency) {
  test::TempDir dir;
  const std::filesystem::path destino = dir.path() / "20261215190244-sta.xml";
  // The return value is the number used: 1 for the plain name, 2 for the "-2" suffix.
  EXPECT_EQ(dfe::GravarArquivoNovo(destino, "primeiro"), 1);
  EXPECT_EQ(dfe::GravarArquivoNovo(destino, "segundo"), 2);
  EXPECT_EQ(test::read_file(destino), "primeiro");
  EXPECT_EQ(test::read_file(dir.path() / "20261215190244-sta-2.xml"), "segundo");
  // The answer of a call tries its request's number first.
  EXPECT_EQ(dfe::GravarArquivoNovo(dir.path() / "x-soap.xml", "r", 2), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "x-soap-2.xml"));

  // Sixteen threads write the same name at once; the test passes only if every writer gets its own
  // file with its own full content and no ".tmp" name is left.
  constexpr int k_writers = 16;
  std::vector<std::thread> writers;
  for (int i = 0; i < k_writers; ++i)
    writers.emplace_back([&, i] { dfe::GravarArquivoNovo(dir.path() / "mesmo.xml", "conteudo " + std::to_string(i)); });
  for (auto& t : writers) t.join();
  std::set<std::string> conteudos;
  int arquivos = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    const std::string nome = f.path().filename().string();
    EXPECT_EQ(nome.find(".tmp"), std::string::npos) << nome;
    // Only names starting with "mesmo" are counted, so the earlier files do not affect the totals.
    if (nome.rfind("mesmo", 0) == 0) {
      ++arquivos;
      conteudos.insert(test::read_file(f.path()));
    }
  }
  EXPECT_EQ(arquivos, k_writers);
  EXPECT_EQ(conteudos.size(), static_cast<std::size_t>(k_writers));
}
