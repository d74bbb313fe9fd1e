// Signing and schema validation of the MDF-e collection.

#include "dfe/cte/emitente_teste.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace dfe;
using namespace dfe::mdfe;

namespace {

// Passed to test::pfx_do_emitente, so the engine signs with the certificate of the same emitter as
// the sample that is loaded below.
constexpr const char* k_emitente = "76676436000167"; // emitter of mdfe-rodoviario-nao-assinado.xml
// The namespace and element name given to test::xmlsec_confere, which names the signed element
// whose reference is checked.
constexpr const char* k_infmdfe = "http://www.portalfiscal.inf.br/mdfe:infMDFe";

// Bundles a temporary folder with an engine set up for OpenSSL, the homologation environment, the
// bundled MDF-e schemas and the emitter's PFX. The reference m is bound in declaration order,
// after engine is built, so engine must stay declared before it.
struct Motor {
  test::TempDir dir;
  TMDFeEngine engine;
  TManifestos& m = engine.Manifestos();

  Motor() {
    auto& conf = engine.Configuracoes();
    conf.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    conf.WebServices().SetAmbiente(TTipoAmbiente::taHomologacao);
    conf.Arquivos().SetPathMDFe(dir.path().string());
    conf.Arquivos().SetPathSchemas((test::shared_dir() / "schemas" / "MDFe").string());
    conf.Certificados().SetDadosPFX(test::pfx_do_emitente(k_emitente));
    conf.Certificados().SetSenha(test::k_senha_pfx);
  }
};

} // namespace

// Loads an unsigned sample, switches it to contingency and signs it. The test then expects the
// signed text to agree with the original XML, the saved file, an xmlsec check, the signed QR text
// and schema validation.
TEST(AssinaturaMDFe, ContingenciaAssinaOQRCodeEOResultadoValida) {
  Motor e;
  ASSERT_TRUE(e.m.CarregarXml(test::amostra("mdfe-rodoviario-nao-assinado.xml")));
  Manifesto& item = e.m.Item(0);
  item.MDFe.ide.tpEmis = TTipoEmissao::teContingencia;
  e.m.AssinarTodos();

  const std::string& xml = item.XmlAssinadoAtual();
  // After AssinarTodos, XmlOriginal holds the signed text, which carries exactly one signature.
  EXPECT_EQ(item.XmlOriginal(), xml);
  EXPECT_EQ(test::assinaturas(xml), 1u);
  std::string erro;
  EXPECT_TRUE(test::xmlsec_confere(xml, k_infmdfe, &erro)) << erro;
  const std::string base =
      "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + item.Chave() + "&tpAmb=2&sign=";
  const std::string& qr = item.MDFe.infMDFeSupl.qrCodMDFe;
  // rfind(base, 0) == 0 is a prefix test, so the QR text must begin with the URL, the key and
  // "&tpAmb=2&sign=".
  ASSERT_EQ(qr.rfind(base, 0), 0u) << qr;
  // Whatever follows the prefix is Base64. Once decoded, it must check as a SHA-1 signature over
  // the bare key, using the loaded certificate.
  EXPECT_TRUE(e.engine.SSL().ValidarHash(item.Chave(), TSSLDgst::dgstSHA1,
                                         util::base64_decode(qr.substr(base.size())), true));
  EXPECT_EQ(test::read_file(item.NomeArquivoCompleto()), xml);
  EXPECT_NO_THROW(e.m.ValidarTodos());

  // In normal emission (another key) the QR text carries no signature.
  item.MDFe.ide.tpEmis = TTipoEmissao::teNormal;
  item.Assinar();
  EXPECT_EQ(item.MDFe.infMDFeSupl.qrCodMDFe,
            "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + item.Chave() + "&tpAmb=2");
}

// Swaps one field of a valid processed sample for a value the schema rejects. Validar must then
// throw, and the error fields must take the shape checked inside the catch.
TEST(ValidacaoMDFe, FalhaDoModalEDosDados) {
  const std::string original =
      test::amostra("derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml");
  const struct {
    const char* why;
    std::string xml;
    const char* prefixo;
    const char* no_erro;
  } k_cases[] = {
      {"modal: RNTRC with letters",
       std::regex_replace(original, std::regex("<RNTRC>[^<]*</RNTRC>"), "<RNTRC>ABC</RNTRC>"),
       mdfe::msg::k_falha_modal, "RNTRC"},
      {"document: cMunCarrega with letters",
       std::regex_replace(original, std::regex("<cMunCarrega>[^<]*</cMunCarrega>"),
                          "<cMunCarrega>X</cMunCarrega>"),
       mdfe::msg::k_falha_dados, "cMunCarrega"},
  };
  Motor e;
  ASSERT_TRUE(e.m.CarregarXml(original));
  // Control run: the unchanged sample validates, so each failure below comes only from the
  // replaced field.
  EXPECT_NO_THROW(e.m.ValidarTodos());
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    Manifesto& item = e.m.Item(0);
    item.SetXmlOriginal(k.xml);
    try {
      item.Validar();
      ADD_FAILURE() << "valid";
    } catch (const EMDFeException& ex) {
      // The summary is the case's prefix followed by nMDF, CRLF and the item's alerts. The full
      // text given by ex.what() begins with this summary.
      EXPECT_EQ(item.ErroValidacao,
                k.prefixo + std::to_string(item.MDFe.ide.nMDF) + "\r\n" + item.Alertas);
      EXPECT_EQ(ex.what(), item.ErroValidacaoCompleto);
      // The search starts after the summary, so the element's name has to appear in the detail and
      // not only in the prefix.
      EXPECT_NE(item.ErroValidacaoCompleto.find(k.no_erro, item.ErroValidacao.size()),
                std::string::npos)
          << item.ErroValidacaoCompleto;
    }
  }
}
