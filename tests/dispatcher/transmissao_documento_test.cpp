// The signing and validation steps of the dispatcher, and "valida-mdfe-xml".
#include "dfe/crypto/messages.hpp"
#include "dfe/cte/emitente_teste.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "dispatcher/dispatcher.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;
using dispatcher::TDispatcher;
using dispatcher::TDocumentoFiscal;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* k_mdfe_valido =
    "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml";

// A dispatcher test whose folder has the schemas and the certificate file of
// one emitter, selected by its serial "TESTE".
class TransmissaoTest : public test::DispatcherTest {
protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    fs::create_directory_symlink(test::shared_dir() / "schemas", dir.path() / "Schemas");
    conf->serie = "TESTE";
    conf->senha = test::k_senha_pfx;
  }
  void certificado_de(const std::string& cnpj) {
    dir.write("certificados/TESTE.pfx", test::pfx_do_emitente(cnpj));
  }
};

TEST_F(TransmissaoTest, ValidaMDFeXml) {
  const std::string valido = test::amostra(k_mdfe_valido);
  const struct {
    const char* why;
    std::string xml;
    const char* xMotivo; // nullptr: no field
  } k_cases[] = {
      {"valid manifest", valido, nullptr},
      {"modal out of its schema",
       std::regex_replace(valido, std::regex("<RNTRC>[^<]*</RNTRC>"), "<RNTRC>X</RNTRC>"),
       dfe::mdfe::msg::k_falha_modal},
      {"a CT-e is no manifest", test::amostra("cte-rodoviario-nao-assinado.xml"),
       dfe::mdfe::msg::k_nao_encontrada},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    auto r = std::make_shared<test::TestResponse>();
    const auto arquivo = dir.write("mdfe.xml", k.xml);
    TDispatcher(conf, r).RunCommand("valida-mdfe-xml", {"valida-mdfe-xml", arquivo.string()});
    EXPECT_EQ(r->sends, 1);
    if (!k.xMotivo) {
      EXPECT_TRUE(r->Fields().empty()) << r->Fields()[0].second;
      continue;
    }
    ASSERT_EQ(r->Fields().size(), 2u);
    EXPECT_EQ(r->GetValue("cStat"), "-1");
    EXPECT_THAT(r->GetValue("xMotivo"), HasSubstr(k.xMotivo));
  }
  EXPECT_THAT(log.str(), HasSubstr("Validando mMDFe id=0\n"));
}

// The emission type the signed document carries, by settings and model.
TEST_F(TransmissaoTest, SignDocumentComAFormaDeEmissaoEValidateDocument) {
  const struct {
    const char* tipo; // settings' emission type
    const char* amostra;
    const char* cnpj;
    const char* tpEmis;
    const char* no; // signed element for xmlsec1
  } k_cases[] = {
      {"Contingencia", "derived/cte-rodoviario-assinado-normalizado-reassinado.xml",
       "22545265000108", "<tpEmis>7</tpEmis>", "http://www.portalfiscal.inf.br/cte:infCte"},
      {"Contingencia", "mdfe-rodoviario-nao-assinado.xml", "76676436000167", "<tpEmis>2</tpEmis>",
       "http://www.portalfiscal.inf.br/mdfe:infMDFe"},
      {"Normal", "mdfe-rodoviario-nao-assinado.xml", "76676436000167", "<tpEmis>1</tpEmis>",
       "http://www.portalfiscal.inf.br/mdfe:infMDFe"},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(std::string(k.tipo) + " " + k.amostra);
    certificado_de(k.cnpj);
    conf->tipoEmissao = k.tipo;
    TDispatcher d(conf, resp);
    TDocumentoFiscal documento(test::amostra(k.amostra));
    documento.SetModelo(dispatcher::DetectarModelo(documento.GetXml()));
    documento.SetId(7);
    d.SignDocument(documento);
    const std::string xml = documento.GetXmlAssinado();
    EXPECT_THAT(xml, HasSubstr(k.tpEmis));
    std::string erro;
    EXPECT_TRUE(test::xmlsec_confere(xml, k.no, &erro)) << erro;
    EXPECT_NO_THROW(d.ValidateDocument(documento));
    EXPECT_THAT(log.str(), HasSubstr("Assinando " + documento.GetNomeModelo() + " id=7\n"));
  }
}

TEST_F(TransmissaoTest, FalhasDeAssinaturaEDeValidacao) {
  certificado_de("11222333000181");
  TDispatcher d(conf, resp);
  TDocumentoFiscal cte(test::amostra("cte-rodoviario-nao-assinado.xml"));
  cte.SetModelo(dispatcher::TModeloDFe::mCTe);
  EXPECT_THROW(d.SignDocument(cte), dfe::EDFeException);
  EXPECT_THAT(log.str(), HasSubstr("Falha ao assinar mCTe id 0 (Erro: " +
                                   std::string(dfe::crypto::msg::k_cnpj_diferente) + ")\n"));
  EXPECT_TRUE(cte.GetXmlAssinado().empty());

  // The loaded (unsigned) CT-e misses its signature: a schema failure.
  try {
    d.ValidateDocument(cte);
    ADD_FAILURE() << "valid";
  } catch (const dispatcher::EFalhaValidacao& e) {
    EXPECT_STREQ(e.what(), "Falha ao validar mCTe id 0");
    EXPECT_THAT(e.Detalhe, StartsWith("Falha na validação dos dados do Conhecimento: "));
  }
}

} // namespace
