/*
 * Tests the libxml2 signer by signing sample MDF-e and CT-e documents with a test-PKI certificate.
 * Each result is checked twice: by the signer's own ValidarAssinatura and by the external xmlsec1
 * tool. CryptoDeTeste does the digests, RSA signatures, certificate export and verification over
 * one loaded PKCS#12, and every Assinar and ValidarAssinatura call receives it. Xmlsec writes the
 * CA and each document into a temporary folder and runs xmlsec1 on it. The cases cover digest
 * algorithms, where the Signature element goes, re-signing, tampering, error messages and an
 * external entity.
 */
#include "dfe/xml/signer.hpp"

#include "dfe/crypto/dfe_openssl.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/xml/signer_messages.hpp"
#include "support/test_support.hpp"
#include "test_pki.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace dfe::xml;
using dfe::crypto::TSSLDgst;
namespace pki = test::pki;

namespace {

// The facade's part of signing, over the OpenSSL provider.
class CryptoDeTeste : public ISignerCrypto {
public:
  // Loads the test company's certificate and key from a PKCS#12 built with the password "s", once
  // per object, so every call made through one object signs with the same key.
  CryptoDeTeste() { m_p.CarregarCertificadoDeDadosPFX(pki::pkcs12(pki::conjunto().empresa, "s"), "s"); }
  // CalcHash's last argument chooses a plain digest (false) or a signature made with the loaded
  // private key (true); Sign below is the same call with true.
  std::string Digest(std::string_view data, TSSLDgst dgst) override { return m_p.CalcHash(data, dgst, false); }
  std::string Sign(std::string_view data, TSSLDgst dgst) override { return m_p.CalcHash(data, dgst, true); }
  std::string CertificadoBase64() override { return m_p.LerDadosCarregados().CertificadoBase64; }
  // Verification uses a fresh provider loaded only with the certificate passed in, so it checks
  // against the certificate the document carries, not the one held in m_p.
  bool VerificarAssinatura(std::string_view cert, std::string_view data, TSSLDgst dgst,
                           std::string_view signature) override {
    dfe::crypto::TDFeOpenSSL publico;
    publico.CarregarCertificadoPublico(cert);
    return publico.ValidarHash(data, dgst, signature, true);
  }

private:
  dfe::crypto::TDFeOpenSSL m_p;
};

// Returns the contents of a file in the shared samples folder, not its path.
std::string amostra(const std::string& name) { return test::read_file(test::shared_dir() / "samples" / name); }

// xmlsec1 as the independent verifier, trusting the test CA.
struct Xmlsec {
  test::TempDir dir;
  // Default member initializers run in declaration order, so dir exists before the test CA's PEM
  // certificate is written into it as the trust anchor.
  std::filesystem::path ca = dir.write("ca.pem", pki::pem(pki::conjunto().ca.cert.get()));
  // Returns true only when xmlsec1 exits with 0; any other exit also records a non-fatal gtest
  // failure carrying xmlsec1's stderr. An empty id_attr_node leaves out --id-attr, for documents
  // whose Reference URI is empty.
  bool verifica(const std::string& xml, const std::string& id_attr_node) {
    auto file = dir.write("doc.xml", xml);
    std::vector<std::string> args{"--verify", "--trusted-pem", ca.string()};
    // The comma operator pushes both the option and its "namespace:localname" value.
    if (!id_attr_node.empty()) args.push_back("--id-attr:Id"), args.push_back(id_attr_node);
    args.push_back(file.string());
    auto r = test::run_process("/usr/bin/xmlsec1", args);
    if (r.exit_code != 0) ADD_FAILURE() << r.err;
    return r.exit_code == 0;
  }
};

// Counts Signature start tags, with or without a prefix; requiring a space or '>' after the name
// keeps SignatureValue and similar names out of the count.
size_t assinaturas(const std::string& text) {
  std::regex signature("<([A-Za-z0-9]+:)?Signature[ >]");
  return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), signature), std::sregex_iterator()));
}

// Counts occurrences of what, overlapping ones included, because each search resumes one character
// past the previous match.
size_t contar(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Namespace URI and local name joined by a colon, the form xmlsec1's --id-attr takes to find the
// Id attribute on infMDFe elements.
constexpr const char* k_mdfe_ns = "http://www.portalfiscal.inf.br/mdfe:infMDFe";

} // namespace

TEST(Assinatura, MdfeConfereNoXmlsecENoValidador) {
  const struct {
    TSSLDgst dgst;
    const char* method;
  } k_cases[] = {
      {TSSLDgst::dgstSHA1, "xmldsig#rsa-sha1"},
      {TSSLDgst::dgstSHA256, "xmldsig-more#rsa-sha256"},
      {TSSLDgst::dgstSHA512, "xmldsig-more#rsa-sha512"},
  };
  CryptoDeTeste crypto;
  Xmlsec xmlsec;
  TDFeSSLXmlSignLibXml2 signer;
  const std::string xml = amostra("mdfe-rodoviario-nao-assinado.xml");
  // Every case signs the same unsigned sample again, so each algorithm is checked on identical
  // input.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.method);
    std::string signed_xml = signer.Assinar(xml, "MDFe", "infMDFe", crypto, c.dgst);
    EXPECT_NE(signed_xml.find(c.method), std::string::npos);
    // The signed text must come out on a single line, with no CR or LF anywhere.
    EXPECT_EQ(signed_xml.find_first_of("\r\n"), std::string::npos) << "no line break in the signed text";
    EXPECT_EQ(assinaturas(signed_xml), 1u);
    // The Signature must follow infMDFe's closing tag directly, declare the default xmldsig
    // namespace, and open SignedInfo with CanonicalizationMethod.
    EXPECT_NE(signed_xml.find("</infMDFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                              "<SignedInfo><CanonicalizationMethod"),
              std::string::npos);
    // The Reference URI is '#' plus the sample's Id attribute.
    EXPECT_NE(signed_xml.find("<Reference URI=\"#MDFe41190876676436000167580010000500001000437558\">"),
              std::string::npos);
    EXPECT_EQ(contar(signed_xml, "<X509Certificate>"), 1u) << "only the signing certificate";
    EXPECT_TRUE(xmlsec.verifica(signed_xml, k_mdfe_ns));
    // ValidarAssinatura returns a result rather than throwing; errors carries the text shown on
    // failure.
    auto r = signer.ValidarAssinatura(signed_xml, "infMDFe", crypto);
    EXPECT_TRUE(r.ok) << r.errors;
  }
}

TEST(Assinatura, InfMDFeAlteradoFalhaNosDois) {
  CryptoDeTeste crypto;
  TDFeSSLXmlSignLibXml2 signer;
  std::string signed_xml =
      signer.Assinar(amostra("mdfe-rodoviario-nao-assinado.xml"), "MDFe", "infMDFe", crypto, TSSLDgst::dgstSHA1);
  // Alters content covered by the digest; the ASSERT guards against a sample without qCarga, where
  // nothing would change and the test would prove nothing.
  std::string tampered = std::regex_replace(signed_xml, std::regex("<qCarga>[^<]*</qCarga>"), "<qCarga>1.0000</qCarga>");
  ASSERT_NE(tampered, signed_xml);
  auto r = signer.ValidarAssinatura(tampered, "infMDFe", crypto);
  EXPECT_FALSE(r.ok);
  // A changed body is reported as a digest mismatch naming the element, before the signature
  // itself is checked.
  EXPECT_EQ(r.errors, "DigestValue não confere. Conteúdo de \"infMDFe\" foi alterado");
  test::TempDir dir;
  auto file = dir.write("t.xml", tampered);
  // --insecure skips certificate trust, so xmlsec1's non-zero exit comes from the changed content
  // alone.
  auto x = test::run_process("/usr/bin/xmlsec1", {"--verify", "--insecure", "--id-attr:Id", k_mdfe_ns, file.string()});
  EXPECT_NE(x.exit_code, 0);

  // Changes only the first SignatureValue character, leaving the digested content intact, so only
  // the signature check can fail. A leading letter becomes 'A'; if it was already 'A', or was not
  // a letter, the string is unchanged and the second replace writes 'B' instead.
  std::string forged_value = std::regex_replace(signed_xml, std::regex("<SignatureValue>[A-Za-z]"), "<SignatureValue>A");
  if (forged_value == signed_xml)
    forged_value = std::regex_replace(signed_xml, std::regex("<SignatureValue>[A-Za-z0-9+/]"), "<SignatureValue>B");
  r = signer.ValidarAssinatura(forged_value, "infMDFe", crypto);
  EXPECT_FALSE(r.ok);
  // Unlike the digest case, a bad signature is reported with a fixed message.
  EXPECT_EQ(r.errors, msg::k_assinatura_nao_confere);
}

// Re-signing a document that already holds a Signature must replace it, leaving exactly one, and
// must keep the XML declaration directly followed by the root.
TEST(Assinatura, ReassinarSubstituiAAnterior) {
  CryptoDeTeste crypto;
  Xmlsec xmlsec;
  TDFeSSLXmlSignLibXml2 signer;
  std::string xml = amostra("derived/cte-rodoviario-assinado-normalizado-reassinado.xml");
  ASSERT_EQ(assinaturas(xml), 1u);
  std::string signed_xml = signer.Assinar(xml, "CTe", "infCte", crypto, TSSLDgst::dgstSHA1);
  EXPECT_EQ(assinaturas(signed_xml), 1u);
  // rfind with start position 0 tests whether the text begins with the given prefix.
  EXPECT_EQ(signed_xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe", 0), 0u) << signed_xml.substr(0, 80);
  EXPECT_TRUE(xmlsec.verifica(signed_xml, "http://www.portalfiscal.inf.br/cte:infCte"));
}

TEST(Assinatura, CasosDeEstrutura) {
  CryptoDeTeste crypto;
  Xmlsec xmlsec;
  TDFeSSLXmlSignLibXml2 signer;
  const char* ns = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";
  {
    SCOPED_TRACE("without Id: whole document, empty URI, no declaration added");
    // infCte has no Id attribute, so the whole document is referenced.
    std::string xml = std::string("<CTe ") + ns + "><infCte versao=\"3.00\"><a>1</a></infCte></CTe>";
    std::string signed_xml = signer.Assinar(xml, "CTe", "infCte", crypto, TSSLDgst::dgstSHA1);
    EXPECT_EQ(signed_xml.rfind("<CTe", 0), 0u);
    EXPECT_NE(signed_xml.find("<Reference URI=\"\">"), std::string::npos);
    // The Reference URI is empty, so xmlsec1 needs no Id attribute registration.
    EXPECT_TRUE(xmlsec.verifica(signed_xml, ""));
    EXPECT_TRUE(signer.ValidarAssinatura(signed_xml, "infCte", crypto).ok);
  }
  {
    SCOPED_TRACE("infCTeSupl after infCte: the signature goes after it");
    std::string xml = std::string("<CTe ") + ns +
                      "><infCte Id=\"CTe1\" versao=\"3.00\"><a>1</a></infCte><infCTeSupl><qr>x</qr></infCTeSupl></CTe>";
    std::string signed_xml = signer.Assinar(xml, "CTe", "infCte", crypto, TSSLDgst::dgstSHA1);
    // When infCTeSupl follows infCte, the Signature goes after infCTeSupl, not directly after
    // infCte.
    EXPECT_NE(signed_xml.find("</infCTeSupl><Signature"), std::string::npos);
    EXPECT_TRUE(xmlsec.verifica(signed_xml, "http://www.portalfiscal.inf.br/cte:infCte"));
    EXPECT_TRUE(signer.ValidarAssinatura(signed_xml, "infCte", crypto).ok);
  }
  {
    SCOPED_TRACE("prefixed namespaces in scope and a line break inside a value are signed as they are");
    // Pretty-printed input with a declaration, a second namespace, indentation and a self-closing
    // element.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CTe " + std::string(ns) +
                      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n  <infCte Id=\"CTe2\">\n"
                      "    <xObs>linha 1\nlinha 2</xObs>\n    <vazio/>\n  </infCte>\n</CTe>\n";
    std::string signed_xml = signer.Assinar(xml, "CTe", "infCte", crypto, TSSLDgst::dgstSHA1);
    EXPECT_NE(signed_xml.find("<xObs>linha 1\nlinha 2</xObs>"), std::string::npos);
    EXPECT_NE(signed_xml.find("<vazio></vazio>"), std::string::npos) << "empty elements as start and end tag";
    // Whitespace-only text between elements is dropped, and so are the declaration's line break
    // and the trailing one.
    EXPECT_EQ(contar(signed_xml, "\n"), 1u) << "only the break inside the value is left";
    EXPECT_TRUE(xmlsec.verifica(signed_xml, "http://www.portalfiscal.inf.br/cte:infCte"));
    EXPECT_TRUE(signer.ValidarAssinatura(signed_xml, "infCte", crypto).ok);
  }
  // SignedInfo renders what is in scope where the signature is placed,
  // declared on elements above the signed document too.
  for (const char* envelope : {"<lote xmlns:z=\"urn:z\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
                               "<lote xmlns:z=\"urn:z\" xml:lang=\"pt\">"}) {
    // Two envelopes above CTe: one declares prefixed namespaces, the other a prefixed namespace
    // and xml:lang; the signed document sits inside either one.
    SCOPED_TRACE(envelope);
    std::string xml = envelope + std::string("<CTe ") + ns +
                      " xmlns:y=\"urn:y\"><infCte Id=\"CTe3\"><a>1</a></infCte></CTe></lote>";
    std::string signed_xml = signer.Assinar(xml, "CTe", "infCte", crypto, TSSLDgst::dgstSHA256);
    EXPECT_TRUE(xmlsec.verifica(signed_xml, "http://www.portalfiscal.inf.br/cte:infCte"));
    EXPECT_TRUE(signer.ValidarAssinatura(signed_xml, "infCte", crypto).ok);
  }
}

TEST(Assinatura, MensagensDeFalha) {
  CryptoDeTeste crypto;
  TDFeSSLXmlSignLibXml2 signer;
  const struct {
    const char* why;
    const char* xml;
    std::string_view message;
  } k_cases[] = {
      {"not XML", "<MDFe><infMDFe Id=\"a\">", msg::k_falha_interpretar},
      {"referenced element absent", "<MDFe Id=\"x\"><outro/></MDFe>", msg::k_no_assinatura},
      {"Id without opening quote", "<MDFe Id=x></MDFe>", msg::k_uri_aspas_inicial},
      {"Id without closing quote", "<MDFe Id=\"x></MDFe>", msg::k_uri_aspas_final},
  };
  // Each case must end in EDFeException with exactly the expected message; a normal return records
  // a failure, and any other exception type escapes and fails the test.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    try {
      signer.Assinar(c.xml, "MDFe", "infMDFe", crypto, TSSLDgst::dgstSHA1);
      ADD_FAILURE() << "signed";
    } catch (const dfe::EDFeException& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Validation reports a missing signature in the result instead of throwing, with the same
  // message signing uses for an absent element.
  auto r = signer.ValidarAssinatura("<MDFe><infMDFe/></MDFe>", "infMDFe", crypto);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors, msg::k_no_assinatura);
  // Text that is not XML is reported as a parse failure.
  EXPECT_EQ(signer.ValidarAssinatura("nada", "infMDFe", crypto).errors, msg::k_falha_interpretar);
}

// Signed samples stored on disk must validate, whichever certificate they carry, with the element
// name given per sample.
TEST(Assinatura, AmostrasDerivadasConferem) {
  CryptoDeTeste crypto;
  TDFeSSLXmlSignLibXml2 signer;
  const struct {
    const char* file;
    const char* inf;
  } k_cases[] = {
      {"derived/cte-rodoviario-assinado-normalizado-reassinado.xml", "infCte"},
      {"derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml", "infMDFe"},
      {"derived/procEventoCTe-cce-normalizado-reassinado.xml", "infEvento"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    // Verification goes through crypto.VerificarAssinatura with the certificate found in each
    // sample.
    auto r = signer.ValidarAssinatura(amostra(c.file), c.inf, crypto);
    EXPECT_TRUE(r.ok) << r.errors;
  }
}

TEST(Assinatura, EntidadeExternaNaoELida) {
  CryptoDeTeste crypto;
  TDFeSSLXmlSignLibXml2 signer;
  test::TempDir dir;
  auto secret = dir.write("segredo.txt", "CONTEUDO-SECRETO");
  // The DOCTYPE declares a SYSTEM entity that points at a temporary file, and uses it inside the
  // signed element.
  std::string xml = "<!DOCTYPE MDFe [<!ENTITY e SYSTEM \"file://" + secret.string() +
                    "\">]><MDFe><infMDFe Id=\"MDFe1\"><x>&e;</x></infMDFe></MDFe>";
  // Either outcome passes: signing without the file's contents in the output, or refusing the
  // document with EDFeException.
  try {
    std::string out = signer.Assinar(xml, "MDFe", "infMDFe", crypto, TSSLDgst::dgstSHA1);
    EXPECT_EQ(out.find("CONTEUDO-SECRETO"), std::string::npos);
  } catch (const dfe::EDFeException&) {
    // Refusing the document is as good as not reading the file.
  }
}
