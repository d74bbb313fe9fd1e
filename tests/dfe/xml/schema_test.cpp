/*
 * Checks XML validation by TDFeSSLXmlSignLibXml2 against the official schemas in the shared
 * folder, and the schema-file choice of TListaSchemas. Validar returns ok and an error text for
 * documents that fail, and throws EDFeException for an empty or missing schema path. The tests
 * also cover one validator used from several threads, a schema file that changes between calls,
 * and that a file read through an external entity does not show up in the error text.
 */
#include "dfe/xml/arquivo_schema.hpp"
#include "dfe/xml/signer.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/xml/signer_messages.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace dfe::xml;

namespace {

std::string amostra(const std::string& name) { return test::read_file(test::shared_dir() / "samples" / name); }
std::string schema(const std::string& path) { return (test::shared_dir() / "schemas" / path).string(); }

} // namespace

TEST(Validar, AmostrasContraOsSchemasOficiais) {
  TDFeSSLXmlSignLibXml2 v;
  const struct {
    const char* file;
    const char* schema;
    bool ok;
    const char* error_part;
  } k_cases[] = {
      {"derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml", "MDFe/procMDFe_v3.00.xsd", true, ""},
      {"derived/cte-rodoviario-assinado-normalizado-reassinado.xml", "CTe/cte_v3.00.xsd", true, ""},
      {"consSitMDFe.xml", "MDFe/consSitMDFe_v3.00.xsd", true, ""},
      {"mdfe-rodoviario-nao-assinado.xml", "MDFe/mdfe_v3.00.xsd", false, "Missing child element(s)"},
      {"consSitCTe.xml", "CTe/consSitCTe_v3.00.xsd", false, "Element '{http://www.portalfiscal.inf.br/cte}tpEmis'"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    auto r = v.Validar(amostra(c.file), schema(c.schema));
    EXPECT_EQ(r.ok, c.ok) << r.errors;
    if (c.ok) {
      EXPECT_EQ(r.errors, "");
    } else {
      // Each error line starts with a number followed by " - ".
      EXPECT_TRUE(std::regex_search(r.errors, std::regex("^[0-9]+ - "))) << r.errors;
      EXPECT_NE(r.errors.find(c.error_part), std::string::npos) << r.errors;
    }
  }
}

TEST(Validar, FalhasDeEntrada) {
  TDFeSSLXmlSignLibXml2 v;
  // Malformed XML gives an error text instead of an exception.
  EXPECT_EQ(v.Validar("<nao fechado", schema("MDFe/consSitMDFe_v3.00.xsd")).errors, msg::k_falha_interpretar);
  try {
    v.Validar("<a/>", "");
    ADD_FAILURE();
  } catch (const dfe::EDFeException& e) {
    EXPECT_EQ(e.what(), msg::k_schema_nao_especificado);
  }
  try {
    v.Validar("<a/>", "/nao/existe.xsd");
    ADD_FAILURE();
  } catch (const dfe::EDFeException& e) {
    EXPECT_STREQ(e.what(), "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
  }
  test::TempDir dir;
  auto bad = dir.write("ruim.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
  // A schema that fails to compile is reported in errors, not thrown.
  EXPECT_EQ(v.Validar("<a/>", bad.string()).errors, msg::k_schema_invalido);
}

TEST(Validar, SchemaAlteradoECompiladoDeNovo) {
  TDFeSSLXmlSignLibXml2 v;
  test::TempDir dir;
  auto xsd = [](const char* type) {
    return std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"xs:") +
           type + "\"/></xs:schema>";
  };
  auto path = dir.write("a.xsd", xsd("int"));
  EXPECT_TRUE(v.Validar("<a>12</a>", path.string()).ok);
  EXPECT_FALSE(v.Validar("<a>x</a>", path.string()).ok);
  dir.write("a.xsd", xsd("string"));
  // Moves the file's time forward so the rewrite counts as a change even if both writes fall
  // within the same timestamp tick.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_TRUE(v.Validar("<a>x</a>", path.string()).ok) << "a changed file is compiled again";
}

TEST(Validar, EntreThreads) {
  TDFeSSLXmlSignLibXml2 v;
  const std::string valid = amostra("consSitMDFe.xml");
  const std::string path = schema("MDFe/consSitMDFe_v3.00.xsd");
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) ok += v.Validar(valid, path).ok ? 1 : 0;
    });
  for (auto& t : threads) t.join();
  // 4 threads times 20 calls, so all 80 validations must succeed.
  EXPECT_EQ(ok, 80);
}

TEST(Validar, EntidadeExternaNaoELida) {
  TDFeSSLXmlSignLibXml2 v;
  test::TempDir dir;
  auto secret = dir.write("segredo.txt", "CONTEUDO-SECRETO");
  auto path = dir.write("a.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\">"
                                 "<xs:simpleType><xs:restriction base=\"xs:string\"><xs:maxLength value=\"3\"/>"
                                 "</xs:restriction></xs:simpleType></xs:element></xs:schema>");
  // The DOCTYPE declares an entity pointing at the secret file; the check is on the error text,
  // where an expanded value would appear.
  auto r = v.Validar("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><a>&e;</a>", path.string());
  EXPECT_EQ(r.errors.find("CONTEUDO-SECRETO"), std::string::npos) << r.errors;
}

TEST(ArquivoSchema, EscolhaDaVersao) {
  test::TempDir dir;
  dir.write("consStatServCTe_v2.00.xsd", "");
  dir.write("consStatServCTe_v3.00.xsd", "");
  dir.write("outro_vx.xsd", "");
  const std::string pasta = dir.path().string() + "/";
  TListaSchemas lista;
  double versao = 3.0;
  EXPECT_EQ(lista.ArquivoSchema(pasta, "consStatServCTe", versao), pasta + "consStatServCTe_v3.00.xsd");
  EXPECT_EQ(versao, 3.0);
  versao = 3.0;
  EXPECT_EQ(lista.ArquivoSchema(pasta, "CONSSTATSERVCTE", versao), pasta + "consStatServCTe_v3.00.xsd")
      << "the exact candidate is compared without regard to case";
  // 2.5 has no file, so the highest version below it is chosen and versao is rewritten to 2.0.
  versao = 2.5;
  EXPECT_EQ(lista.ArquivoSchema(pasta, "consStatServCTe", versao), pasta + "consStatServCTe_v2.00.xsd");
  EXPECT_EQ(versao, 2.0);
  // No file at or below 1.0: an empty path, and versao becomes 0.0.
  versao = 1.0;
  EXPECT_EQ(lista.ArquivoSchema(pasta, "consStatServCTe", versao), "");
  EXPECT_EQ(versao, 0.0);
  versao = 0;
  EXPECT_EQ(lista.ArquivoSchema(pasta, "consStatServCTe", versao), "");
  EXPECT_EQ(lista.ArquivoSchema(pasta, "", versao), "");

  test::TempDir so_antigo;
  so_antigo.write("consStatServCTe_v2.00.xsd", "");
  versao = 3.0;
  // The folder is given without a trailing slash, and the result inserts "/".
  EXPECT_EQ(lista.ArquivoSchema(so_antigo.path().string(), "consStatServCTe", versao),
            so_antigo.path().string() + "/consStatServCTe_v2.00.xsd")
      << "a new folder is read again";
  EXPECT_EQ(versao, 2.0);

  test::TempDir vazia;
  try {
    // A folder with no schema files throws instead of returning an empty path.
    lista.ArquivoSchema(vazia.path().string(), "consStatServCTe", versao);
    ADD_FAILURE();
  } catch (const dfe::EDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.path().string());
  }
}
