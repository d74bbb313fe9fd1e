// The signing and validation steps of the dispatcher, and "valida-mdfe-xml".
#include "dfe/crypto/messages.hpp"
#include "dfe/cte/emitente_teste.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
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

// A signed, valid road manifest. ValidaMDFeXml both accepts it and edits it into a failing case.
constexpr const char* k_mdfe_valido =
    "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml";

// A dispatcher test whose folder has the schemas and the certificate file of
// one emitter, selected by its serial "TESTE".
class TransmissaoTest : public test::DispatcherTest {
protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    // The schema folder is linked, not copied, into each test's folder under the name Schemas.
    fs::create_directory_symlink(test::shared_dir() / "schemas", dir.path() / "Schemas");
    conf->serie = "TESTE";
    conf->senha = test::k_senha_pfx;
  }
  // The certificate is written under the name the serial "TESTE" selects, so each call replaces
  // the previous emitter. Signing needs this CNPJ to match the emitter in the document.
  void certificado_de(const std::string& cnpj) {
    dir.write("certificados/TESTE.pfx", test::pfx_do_emitente(cnpj));
  }
};

// Each case overwrites mdfe.xml and runs the command on a fresh response. A valid manifest sends
// an empty answer; a refusal sends exactly two fields, cStat "-1" and an xMotivo containing the
// expected message. Putting "X" in RNTRC breaks only the modal schema. A CT-e is reported as no
// manifest found.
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
      // This message is built only when the expectation fails, that is, when at least one field
      // exists; it shows the first field's value.
      EXPECT_TRUE(r->Fields().empty()) << r->Fields()[0].second;
      continue;
    }
    ASSERT_EQ(r->Fields().size(), 2u);
    EXPECT_EQ(r->GetValue("cStat"), "-1");
    EXPECT_THAT(r->GetValue("xMotivo"), HasSubstr(k.xMotivo));
  }
  // The command never sets an id, so the log shows the default id 0.
  EXPECT_THAT(log.str(), HasSubstr("Validando mMDFe id=0\n"));
}

// "valida-cte-xml" over documents of both layouts: schema of the document,
// schema of the modal, and the 4.00 rules the document alone decides. A
// 3.00 document stays 3.00 under the default 4.00 setting.
TEST_F(TransmissaoTest, ValidaCTeXml) {
  const std::string v300 = test::amostra("derived/cte-rodoviario-assinado-normalizado-reassinado.xml");
  const std::string v400 = test::amostra("v4/cte57_v4.00_rtc_signed_testcert.xml");
  const std::string os400 = test::amostra("v4/cteOS67_v4.00_rtc_signed_testcert.xml");
  // Replaces every match of the pattern, so one edit reaches each occurrence in the document.
  const auto troca = [](const std::string& xml, const char* de, const char* para) {
    return std::regex_replace(xml, std::regex(de), para);
  };
  // The key of the 4.00 sample. The QR-code case changes the first letters of its CNPJ part.
  const std::string chave = "43261212ABC34501DE35570010000012341123456784";
  const struct {
    const char* why;
    std::string xml;
    const char* xMotivo; // nullptr: no field
  } k_cases[] = {
      {"3.00 valid", v300, nullptr},
      {"3.00 document out of its schema", troca(v300, "<CFOP>[^<]*</CFOP>", "<CFOP>ABCD</CFOP>"), "CFOP"},
      {"3.00 modal out of its schema", troca(v300, "<RNTRC>[^<]*</RNTRC>", "<RNTRC>ABC</RNTRC>"),
       dfe::cte::msg::k_falha_modal},
      {"4.00 CT-e valid", v400, nullptr},
      {"4.00 CT-e OS valid", os400, nullptr},
      {"4.00 document out of its schema", troca(v400, "<CFOP>[^<]*</CFOP>", "<CFOP>ABCD</CFOP>"), "CFOP"},
      {"4.00 modal out of its schema", troca(v400, "<RNTRC>[^<]*</RNTRC>", "<RNTRC>ABC</RNTRC>"),
       dfe::cte::msg::k_falha_modal},
      {"4.00 without QR code", troca(v400, "<infCTeSupl>.*</infCTeSupl>", ""), dfe::cte::msg::k_regra_850},
      {"4.00 QR code of another key", troca(v400, "chCTe=43261212ABC", "chCTe=43261212ABD"),
       dfe::cte::msg::k_regra_852},
      {"4.00 sign in a normal emission", troca(v400, "tpAmb=2</qrCodCTe>", "tpAmb=2&amp;sign=AAAA</qrCodCTe>"),
       dfe::cte::msg::k_regra_854},
      {"4.00 homologation with a real sender name",
       troca(v400, "<rem><CNPJ>11222333000181</CNPJ><IE>0960000001</IE><xNome>[^<]*</xNome>",
             "<rem><CNPJ>11222333000181</CNPJ><IE>0960000001</IE><xNome>EMPRESA REAL</xNome>"),
       dfe::cte::msg::k_regra_646},
      {"4.00 IBS/CBS total", troca(os400, "<vTotDFe>500.00</vTotDFe>", "<vTotDFe>501.00</vTotDFe>"),
       dfe::cte::msg::k_regra_vTotDFe},
      {"4.00 vIBS not the sum of its parts", troca(os400, "<vIBS>0.50</vIBS>", "<vIBS>0.60</vIBS>"),
       dfe::cte::msg::k_regra_vIBS},
  };
  // Guards the QR-code case: if the sample lacked this key, the replacement would change nothing.
  ASSERT_NE(v400.find(chave), std::string::npos);
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    auto r = std::make_shared<test::TestResponse>();
    const auto arquivo = dir.write("cte.xml", k.xml);
    TDispatcher(conf, r).RunCommand("valida-cte-xml", {"valida-cte-xml", arquivo.string()});
    EXPECT_EQ(r->sends, 1);
    if (!k.xMotivo) {
      EXPECT_TRUE(r->Fields().empty()) << r->Fields()[0].second;
      continue;
    }
    // On a wrong field count, prints the first field so the unexpected answer is visible.
    ASSERT_EQ(r->Fields().size(), 2u) << r->Fields()[0].second;
    EXPECT_EQ(r->GetValue("cStat"), "-1");
    EXPECT_THAT(r->GetValue("xMotivo"), HasSubstr(k.xMotivo));
  }
}

// The emission type the signed document carries, by settings and model.
TEST_F(TransmissaoTest, SignDocumentComAFormaDeEmissaoEValidateDocument) {
  // The same settings value gives a different tpEmis by model. With Contingencia, the CT-e expects
  // 7 and the MDF-e expects 2; Normal gives 1. The field named no is passed to the signature check
  // as namespace:element.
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
    // The certificate's CNPJ is the sample's emitter, and it is written before the dispatcher is
    // built.
    certificado_de(k.cnpj);
    conf->tipoEmissao = k.tipo;
    TDispatcher d(conf, resp);
    TDocumentoFiscal documento(test::amostra(k.amostra));
    // The model and id are set explicitly before signing. The log line checked below reads the
    // model name and id=7 from them.
    documento.SetModelo(dispatcher::DetectarModelo(documento.GetXml()));
    documento.SetId(7);
    d.SignDocument(documento);
    const std::string xml = documento.GetXmlAssinado();
    EXPECT_THAT(xml, HasSubstr(k.tpEmis));
    std::string erro;
    // Checks the signature over the named element; on failure, erro receives the tool's message.
    EXPECT_TRUE(test::xmlsec_confere(xml, k.no, &erro)) << erro;
    // A document signed with a matching certificate must also pass validation.
    EXPECT_NO_THROW(d.ValidateDocument(documento));
    EXPECT_THAT(log.str(), HasSubstr("Assinando " + documento.GetNomeModelo() + " id=7\n"));
  }
}

TEST_F(TransmissaoTest, FalhasDeAssinaturaEDeValidacao) {
  // This CNPJ is not the sample CT-e's emitter. Signing must therefore throw EDFeException, log
  // the k_cnpj_diferente message with id 0, and leave the signed XML empty.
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
    // The document is still unsigned, so validation fails on the schema. what() holds only the
    // model and id, while Detalhe carries the conhecimento schema message.
    d.ValidateDocument(cte);
    ADD_FAILURE() << "valid";
  } catch (const dispatcher::EFalhaValidacao& e) {
    EXPECT_STREQ(e.what(), "Falha ao validar mCTe id 0");
    EXPECT_THAT(e.Detalhe, StartsWith("Falha na validação dos dados do Conhecimento: "));
  }
}

} // namespace
