// The event detail written from values named by the schema's elements: the
// schema's order whatever order the values come in, the fixed descEvento,
// repeated groups, and every member that does not fit named in the error.

#include "dfe/dfe_exception.hpp"
#include "dfe/mdfe/evento_mdfe.hpp"
#include "dfe/mdfe/model/mdfe_tipos.hpp"
#include "evento_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dfe::xml::TValorXml;

// Checks that the generic event detail writer turns a tree of TValorXml values, keyed by element
// name, into the detail element. Elements come out in the schema's order with the fixed descEvento
// first, list items become repeated elements, and a member that does not fit throws EDFeException
// with its path. The writer needs a schema element read by LerElementoSchema from the MDF-e row's
// schema file, paired with the value in a TDetalheGenerico and written through a TGerador. The
// output is then checked by xmllint. Other tests check only the schema reader: named types of
// included files, and missing files or elements.
const std::string k_ns = "http://www.portalfiscal.inf.br/mdfe";

// For example, nome "evCancMDFe" gives <shared>/schemas/MDFe/evCancMDFe_v3.00.xsd.
std::string schema_mdfe(std::string_view nome) {
  return (test::shared_dir() / "schemas" / "MDFe" / (std::string(nome) + "_v3.00.xsd")).string();
}

// A leaf holding only Texto; Tipo keeps its default.
TValorXml texto(std::string t) {
  TValorXml v;
  v.Texto = std::move(t);
  return v;
}
// The members are ordered name/value pairs; a name starting with "@" stands for an attribute, as
// the last error case shows.
TValorXml grupo(std::vector<std::pair<std::string, TValorXml>> membros) {
  TValorXml v;
  v.Tipo = TValorXml::TTipo::grupo;
  v.Membros = std::move(membros);
  return v;
}
// Each item is written as one more element with the member's name.
TValorXml lista(std::vector<TValorXml> itens) {
  TValorXml v;
  v.Tipo = TValorXml::TTipo::lista;
  v.Itens = std::move(itens);
  return v;
}

// The detail of `tipo` for `valor`, alone with its namespace.
std::string gerar(dfe::TTipoEvento tipo, const TValorXml& valor) {
  // The MDF-e event table supplies the schema file name and the detail element's name for the
  // type.
  const dfe::TLinhaEvento* linha = dfe::BuscarLinhaEvento(dfe::mdfe::EventosMDFe(), tipo);
  const dfe::TDetalheGenerico d{
      dfe::xml::LerElementoSchema(schema_mdfe(linha->Schema), linha->Elemento), valor};
  dfe::xml::TGerador g;
  // The third argument is written into the root's opening tag, so the detail stands alone in the
  // MDF-e namespace and xmllint can validate it.
  dfe::GerarDetalheGenerico(g, d, "xmlns=\"" + k_ns + "\"");
  return g.ArquivoFormatoXML();
}

// Each MDF-e row names a schema that declares its detail element (the DF-e
// inclusion's file is not named after its element).
TEST(DetalheGenerico, EveryMDFeRowFindsItsElementInItsSchema) {
  for (const auto& linha : dfe::mdfe::EventosMDFe()) {
    SCOPED_TRACE(std::string(linha.Elemento));
    const auto e = dfe::xml::LerElementoSchema(schema_mdfe(linha.Schema), linha.Elemento);
    EXPECT_EQ(e.Nome, linha.Elemento);
    ASSERT_FALSE(e.Filhos.empty());
    // descEvento comes first in every detail, and the writer fills it from the schema itself.
    EXPECT_EQ(e.Filhos.front().Nome, "descEvento");
  }
}

TEST(DetalheGenerico, WritesInSchemaOrderWithTheFixedDescription) {
  const std::string condutor =
      gerar(dfe::TTipoEvento::teInclusaoCondutor,
            grupo({{"condutor",
                    grupo({{"CPF", texto("52998224725")}, {"xNome", texto("José & Filhos")}})}}));
  // CPF was given before xNome but is written after it, in schema order. "José" loses its accent
  // and "&" is escaped.
  EXPECT_EQ(
      condutor,
      "<evIncCondutorMDFe xmlns=\"" + k_ns +
          "\"><descEvento>Inclusao Condutor</descEvento><condutor><xNome>Jose &amp; Filhos</xNome>"
          "<CPF>52998224725</CPF></condutor></evIncCondutorMDFe>");
  EXPECT_EQ(test::evento::ErrosSchema(condutor, "MDFe", "evIncCondutorMDFe_v3.00.xsd"), "");

  // A repeated group: one element per item; one object counts as a list of one.
  const auto doc = [](const char* ch) {
    return grupo({{"chNFe", texto(ch)},
                  {"xMunDescarga", texto("Joinville")},
                  {"cMunDescarga", texto("4209102")}});
  };
  // Two 44-character keys, one all '1' and one all '2', so each item can be found by position in
  // the output.
  const std::string ch1(44, '1'), ch2(44, '2');
  const std::string dfe_xml = gerar(dfe::TTipoEvento::teInclusaoDFe,
                                    grupo({{"infDoc", lista({doc(ch1.c_str()), doc(ch2.c_str())})},
                                           {"xMunCarrega", texto("Curitiba")},
                                           {"cMunCarrega", texto("4106902")},
                                           {"nProt", texto("941190000000001")}}));
  EXPECT_EQ(test::evento::ErrosSchema(dfe_xml, "MDFe", "evInclusaoDFeMDFe_v3.00.xsd"), "")
      << dfe_xml;
  // nProt was given last yet is written before cMunCarrega.
  EXPECT_LT(dfe_xml.find("<nProt>"), dfe_xml.find("<cMunCarrega>"));
  // List items keep the order they were given in.
  EXPECT_LT(dfe_xml.find(ch1), dfe_xml.find(ch2));
  const std::string um =
      gerar(dfe::TTipoEvento::teInclusaoDFe, grupo({{"infDoc", doc(ch1.c_str())}}));
  // A single group where a list is expected is written as one infDoc. cMunDescarga leads it
  // although chNFe was given first.
  EXPECT_NE(um.find("<infDoc><cMunDescarga>4209102</cMunDescarga>"), std::string::npos) << um;
}

TEST(DetalheGenerico, MembersThatDoNotFitAreNamed) {
  const struct {
    const char* why;
    dfe::TTipoEvento tipo;
    TValorXml valor;
    // The path the error message must contain: the root, then each member down to the one that
    // does not fit.
    const char* nome;
  } k_cases[] = {
      {"unknown member", dfe::TTipoEvento::teConfirmaServMDFe, grupo({{"nProtocolo", texto("1")}}),
       "evConfirmaServMDFe/nProtocolo"},
      {"unknown member inside a group", dfe::TTipoEvento::teInclusaoCondutor,
       grupo({{"condutor", grupo({{"RG", texto("1")}})}}), "evIncCondutorMDFe/condutor/RG"},
      {"a list for a single element", dfe::TTipoEvento::teConfirmaServMDFe,
       grupo({{"nProt", lista({texto("1"), texto("2")})}}), "evConfirmaServMDFe/nProt"},
      {"a text for a group", dfe::TTipoEvento::teInclusaoCondutor,
       grupo({{"condutor", texto("Fulano")}}), "evIncCondutorMDFe/condutor"},
      {"a group for a text", dfe::TTipoEvento::teConfirmaServMDFe, grupo({{"nProt", grupo({})}}),
       "evConfirmaServMDFe/nProt"},
      {"an attribute the schema does not declare", dfe::TTipoEvento::teConfirmaServMDFe,
       grupo({{"@versao", texto("1")}}), "evConfirmaServMDFe/@versao"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    try {
      gerar(c.tipo, c.valor);
      // Reaching here means no exception was thrown.
      ADD_FAILURE() << "written";
    } catch (const dfe::EDFeException& e) {
      // Only checks that the path appears somewhere in the message.
      EXPECT_NE(std::string(e.what()).find(c.nome), std::string::npos) << e.what();
    }
  }
}

// A group typed by a named complex type of an included file (the CT-e 4.00
// payment link's pgto, TPagamentoRTC) is read with its elements.
TEST(DetalheGenerico, NamedTypesOfIncludedFilesAreGroups) {
  const auto e = dfe::xml::LerElementoSchema(
      (test::shared_dir() / "schemas" / "CTe" / "evVincPgto_v4.00.xsd").string(), "evVincPgto");
  const auto pgto = std::find_if(e.Filhos.begin(), e.Filhos.end(),
                                 [](const auto& f) { return f.Nome == "pgto"; });
  ASSERT_NE(pgto, e.Filhos.end());
  // Grupo is set because the named type TPagamentoRTC is resolved to its elements.
  EXPECT_TRUE(pgto->Grupo);
  ASSERT_FALSE(pgto->Filhos.empty());
  EXPECT_EQ(pgto->Filhos.front().Nome, "tpMeioPgto");
  EXPECT_FALSE(pgto->Filhos.front().Grupo);
}

TEST(DetalheGenerico, UnreadableSchemaOrUndeclaredElementIsAnError) {
  // Both a schema file that cannot be read and an element that the file does not declare throw.
  EXPECT_THROW(dfe::xml::LerElementoSchema(schema_mdfe("naoExiste"), "evX"), dfe::EDFeException);
  EXPECT_THROW(dfe::xml::LerElementoSchema(schema_mdfe("evCancMDFe"), "evEncMDFe"),
               dfe::EDFeException);
}

} // namespace
