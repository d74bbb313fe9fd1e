// Signing and schema validation of the CT-e collection.

#include "dfe/crypto/messages.hpp"
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "emitente_teste.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

using namespace dfe;
using namespace dfe::cte;
namespace fs = std::filesystem;

namespace {

// Path as understood by test::amostra.
constexpr const char* k_assinado = "derived/cte-rodoviario-assinado-normalizado-reassinado.xml";
constexpr const char* k_emitente = "22545265000108"; // emitter of the signed sample
// Namespace-qualified name of the element whose signature xmlsec_confere checks.
constexpr const char* k_infcte = "http://www.portalfiscal.inf.br/cte:infCte";

// A CT-e engine set up as the dispatcher does, homologation, with a
// certificate of `cnpj` and its document folder in a temporary folder.
struct Motor {
  test::TempDir dir;
  TCTeEngine engine;
  // Bound to the engine's collection. It works because engine is declared, and so constructed,
  // before this member.
  TConhecimentos& c = engine.Conhecimentos();

  // The default CNPJ is the signed sample's emitter, so the certificate matches the document
  // without edits.
  explicit Motor(const std::string& cnpj = k_emitente) {
    auto& conf = engine.Configuracoes();
    conf.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    conf.WebServices().SetAmbiente(TTipoAmbiente::taHomologacao);
    conf.Arquivos().SetPathCTe(dir.path().string());
    conf.Arquivos().SetPathSchemas((test::shared_dir() / "schemas" / "CTe").string());
    // test::pfx_do_emitente supplies a PKCS#12 for the given CNPJ, unlocked with
    // test::k_senha_pfx.
    conf.Certificados().SetDadosPFX(test::pfx_do_emitente(cnpj));
    conf.Certificados().SetSenha(test::k_senha_pfx);
  }
};

} // namespace

TEST(AssinaturaCTe, ReassinaORegeneradoComUmaAssinaturaQueOXmlsecAceita) {
  Motor m;
  ASSERT_TRUE(m.c.CarregarXml(test::amostra(k_assinado)));
  Conhecimento& item = m.c.Item(0);
  // Copied before re-signing so the test can show the signature value was replaced.
  const std::string assinatura_anterior = item.CTe.signature.SignatureValue;
  m.c.AssinarTodos();

  const std::string& xml = item.XmlAssinadoAtual();
  // After signing, XmlOriginal holds the signed text.
  EXPECT_EQ(item.XmlOriginal(), xml);
  // Exactly one Signature element: re-signing replaces the old signature instead of adding a
  // second.
  EXPECT_EQ(test::assinaturas(xml), 1u);
  std::string erro;
  EXPECT_TRUE(test::xmlsec_confere(xml, k_infcte, &erro)) << erro;
  // The model holds what was signed.
  EXPECT_NE(item.CTe.signature.SignatureValue, assinatura_anterior);
  // The reference points at the infCte Id, and the DigestValue in the text is the one stored in
  // the model.
  EXPECT_EQ(item.CTe.signature.URI, "#" + item.CTe.infCte.Id);
  EXPECT_NE(xml.find("<DigestValue>" + item.CTe.signature.DigestValue + "</DigestValue>"),
            std::string::npos);
  // QR text from the PR homologation row of the address table.
  const std::string qr =
      "http://www.fazenda.pr.gov.br/cte/qrcode?chCTe=" + item.Chave() + "&tpAmb=2";
  EXPECT_EQ(item.CTe.infCTeSupl.qrCodCTe, qr);
  EXPECT_NE(xml.find(qr), std::string::npos);
  // Saved under the default name; the output passes the schemas.
  EXPECT_EQ(test::read_file(item.NomeArquivoCompleto()), xml);
  EXPECT_NO_THROW(item.Validar());

  // Re-signing our own output still gives one signature; with
  // SalvarApenasCTeProcessados nothing is written.
  fs::remove(item.NomeArquivoCompleto());
  m.engine.Configuracoes().Arquivos().SetSalvarApenasCTeProcessados(true);
  item.Assinar();
  EXPECT_EQ(test::assinaturas(item.XmlAssinadoAtual()), 1u);
  EXPECT_TRUE(test::xmlsec_confere(item.XmlAssinadoAtual(), k_infcte, &erro)) << erro;
  EXPECT_FALSE(fs::exists(item.NomeArquivoCompleto()));
}

TEST(AssinaturaCTe, XmlAssinadoAssinaQuandoVazio) {
  Motor m;
  m.engine.Configuracoes().Arquivos().SetSalvar(false);
  // Saving is turned off so this test writes no document file.
  ASSERT_TRUE(m.c.CarregarXml(test::amostra("cte-rodoviario-nao-assinado.xml")));
  Conhecimento& item = m.c.Item(0);
  // The unsigned sample's emitter is replaced with the certificate's CNPJ; otherwise signing is
  // refused, as CNPJDoEmitenteConfereComOCertificado shows.
  item.CTe.emit.CNPJ = k_emitente;
  ASSERT_TRUE(item.XmlAssinadoAtual().empty());
  // XmlAssinado signs on demand when no signed text exists yet. The second call must return the
  // same text without signing again.
  const std::string xml = item.XmlAssinado();
  EXPECT_TRUE(test::xmlsec_confere(xml, k_infcte));
  EXPECT_EQ(item.XmlAssinado(), xml) << "signed once";
}

// A transmission signs and validates again what its command did: the
// unchanged model is not signed or saved a second time, but any change of
// the model is signed (and saved) anew, never sent under the old signature.
TEST(AssinaturaCTe, AssinaDeNovoSoOQueMudou) {
  Motor m;
  ASSERT_TRUE(m.c.CarregarXml(test::amostra("cte-rodoviario-nao-assinado.xml")));
  Conhecimento& item = m.c.Item(0);
  item.CTe.emit.CNPJ = k_emitente;
  m.c.AssinarTodos();
  m.c.ValidarTodos();
  const std::string primeiro = item.XmlAssinadoAtual();
  const std::string digest = item.CTe.signature.DigestValue;
  // The first signing wrote the file.
  ASSERT_EQ(test::read_file(item.NomeArquivoCompleto()), primeiro);

  // Removing the file lets the next check show the unchanged model was not saved again.
  fs::remove(item.NomeArquivoCompleto());
  m.c.AssinarTodos();
  m.c.ValidarTodos();
  // Identical text after a second AssinarTodos means the unchanged model was not re-signed.
  EXPECT_EQ(item.XmlAssinadoAtual(), primeiro);
  EXPECT_FALSE(fs::exists(item.NomeArquivoCompleto())) << "the same text is not saved twice";

  // Changing a model field must produce a new digest, a new file and a document that still
  // validates.
  item.CTe.ide.natOp = "OUTRA NATUREZA DA OPERACAO";
  m.c.AssinarTodos();
  const std::string segundo = item.XmlAssinadoAtual();
  EXPECT_NE(segundo.find("<natOp>OUTRA NATUREZA DA OPERACAO</natOp>"), std::string::npos);
  EXPECT_NE(item.CTe.signature.DigestValue, digest);
  std::string erro;
  EXPECT_TRUE(test::xmlsec_confere(segundo, k_infcte, &erro)) << erro;
  EXPECT_EQ(test::read_file(item.NomeArquivoCompleto()), segundo);
  EXPECT_NO_THROW(m.c.ValidarTodos());
}

TEST(AssinaturaCTe, CNPJDoEmitenteConfereComOCertificado) {
  // Invalid CNPJs are reported with the "Erro CNPJ Documento: " prefix. A valid CNPJ other than
  // the certificate's gets the mismatch message alone. The alphanumeric cases follow the same two
  // rules.
  const struct {
    const char* cnpj;
    std::string erro;
  } k_cases[] = {
      {"11222333000181", std::string(crypto::msg::k_cnpj_diferente)},
      {"22545265000100", "Erro CNPJ Documento: " + std::string(crypto::msg::k_cnpj_invalido)},
      {"12ABC34501DE35", std::string(crypto::msg::k_cnpj_diferente)},
      {"12ABC34501DE36", "Erro CNPJ Documento: " + std::string(crypto::msg::k_cnpj_invalido)},
  };
  Motor m;
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.cnpj);
    // Limpar before each load keeps Item(0) as the document just loaded.
    m.c.Limpar();
    ASSERT_TRUE(m.c.CarregarXml(test::amostra("cte-rodoviario-nao-assinado.xml")));
    Conhecimento& item = m.c.Item(0);
    item.CTe.emit.CNPJ = k.cnpj;
    try {
      item.Assinar();
      ADD_FAILURE() << "signed";
    } catch (const EDFeException& e) {
      EXPECT_EQ(e.what(), k.erro);
    }
    // A refused signing leaves no signed text behind.
    EXPECT_TRUE(item.XmlAssinadoAtual().empty()) << "nothing signed";
  }
}

TEST(AssinaturaCTe, TextoDoQRCode) {
  const std::string chave = "41200679549135000160570260000000141828508111";
  const struct {
    int cUF;
    TTipoAmbiente amb;
    TTipoEmissao tpEmis;
    // FormaEmissao is a general setting, separate from the tpEmis passed to UrlQRCode.
    TTipoEmissao forma; // Geral.FormaEmissao
    const char* base;
    bool assinado;
  } k_cases[] = {
      {41, TTipoAmbiente::taHomologacao, TTipoEmissao::teNormal, TTipoEmissao::teNormal,
       "http://www.fazenda.pr.gov.br/cte/qrcode?", false},
      {35, TTipoAmbiente::taProducao, TTipoEmissao::teNormal, TTipoEmissao::teNormal,
       "https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?", false},
      // A state without its own address follows "Usar".
      {42, TTipoAmbiente::taHomologacao, TTipoEmissao::teNormal, TTipoEmissao::teNormal,
       "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?", false},
      // SVC-SP contingency of PR in homologation: the contingency place.
      {41, TTipoAmbiente::taHomologacao, TTipoEmissao::teSVCSP, TTipoEmissao::teSVCSP,
       "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?", false},
      {41, TTipoAmbiente::taHomologacao, TTipoEmissao::teDPEC, TTipoEmissao::teNormal,
       "http://www.fazenda.pr.gov.br/cte/qrcode?", true},
      {41, TTipoAmbiente::taHomologacao, TTipoEmissao::teFSDA, TTipoEmissao::teNormal,
       "http://www.fazenda.pr.gov.br/cte/qrcode?", true},
  };
  Motor m;
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.base);
    m.engine.Configuracoes().Geral().SetFormaEmissao(k.forma);
    // The id is passed with its "CTe" prefix, but the QR text must carry only the 44-character
    // key.
    const std::string qr = m.engine.UrlQRCode(k.cUF, k.amb, "CTe" + chave, k.tpEmis);
    const std::string esperado =
        k.base + ("chCTe=" + chave) + "&tpAmb=" + (k.amb == TTipoAmbiente::taProducao ? "1" : "2");
    if (!k.assinado) {
      EXPECT_EQ(qr, esperado);
      continue;
    }
    // rfind with position 0 is a prefix test. Signed cases must begin with the unsigned text
    // followed by "&sign=".
    ASSERT_EQ(qr.rfind(esperado + "&sign=", 0), 0u) << qr;
    // 6 is the length of "&sign=", so sign holds just the Base64 signature.
    const std::string sign = qr.substr(esperado.size() + 6);
    // The signature must verify as RSA-SHA1 over the bare key with the engine's own certificate.
    EXPECT_TRUE(
        m.engine.SSL().ValidarHash(chave, TSSLDgst::dgstSHA1, util::base64_decode(sign), true));
  }
}

// A 4.00 CT-e of an alphanumeric CNPJ, signed again: xmlsec1 accepts it, the
// QR code is the 4.00 one of its key, and it validates (document and modal).
TEST(AssinaturaCTe, CTe400AssinadoValidaComQRCode) {
  // The Motor gets a certificate of the alphanumeric CNPJ that issued the 4.00 sample.
  Motor m("12ABC34501DE35");
  ASSERT_TRUE(m.c.CarregarXml(test::amostra("v4/cte57_v4.00_rtc_signed_testcert.xml")));
  Conhecimento& item = m.c.Item(0);
  // Clearing the QR field forces AssinarTodos to compute it again from the key.
  item.CTe.infCTeSupl.qrCodCTe.clear();
  m.c.AssinarTodos();
  const std::string& xml = item.XmlAssinadoAtual();
  std::string erro;
  EXPECT_TRUE(test::xmlsec_confere(xml, k_infcte, &erro)) << erro;
  EXPECT_EQ(item.CTe.infCTeSupl.qrCodCTe,
            "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=43261212ABC34501DE35570010000012341123456784&tpAmb=2");
  EXPECT_NE(xml.find("<infCte versao=\"4.00\""), std::string::npos);
  EXPECT_NO_THROW(m.c.ValidarTodos());
  // An empty result means no 4.00 document rule is broken.
  EXPECT_EQ(item.RegrasDocumento400(), "");
}

// Layout 4.00: the address of the 4.00 rows of the published table (MG has
// its own), the key with the letters of an alphanumeric CNPJ, and for EPEC and
// FS-DA the RSA-SHA1 signature of the key, here computed with OpenSSL itself.
TEST(AssinaturaCTe, TextoDoQRCode400) {
  const std::string cnpj = "12ABC34501DE35";
  const std::string chave = "43261212ABC34501DE35570010000012341123456784";
  // A fresh leaf from the test CA carries the alphanumeric CNPJ after the colon in its CN and in
  // the CNPJ other-name.
  const test::pki::Par par = test::pki::folha(test::pki::conjunto().ca,
                                              {.cn = "EMITENTE TESTE:" + cnpj, .san_cnpj = cnpj});
  Motor m;
  // Replaces the Motor's certificate, so the engine signs with par.key, the same key assinar uses.
  m.engine.Configuracoes().Certificados().SetDadosPFX(test::pki::pkcs12(par, test::k_senha_pfx));
  // assinar calls EVP_DigestSign twice: the first call reports the maximum size in n, the second
  // writes the signature and sets n to its real length, which resize then keeps. RSA PKCS#1 v1.5
  // is deterministic, so the result must equal the engine's.
  const auto assinar = [&](const std::string& texto) {
    dfe::crypto::MdCtxPtr ctx{EVP_MD_CTX_new()};
    std::size_t n = 0;
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, par.key.get()), 1);
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(texto.data()),
                             texto.size()), 1);
    std::string sig(n, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                             reinterpret_cast<const unsigned char*>(texto.data()), texto.size()), 1);
    sig.resize(n);
    return util::base64_encode(sig);
  };
  const struct {
    int cUF;
    TTipoAmbiente amb;
    TTipoEmissao tpEmis;
    const char* base;
    bool assinado;
  } k_cases[] = {
      {43, TTipoAmbiente::taHomologacao, TTipoEmissao::teNormal, "https://dfe-portal.svrs.rs.gov.br/cte/qrCode", false},
      {31, TTipoAmbiente::taProducao, TTipoEmissao::teNormal,
       "https://portalcte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml", false},
      {35, TTipoAmbiente::taHomologacao, TTipoEmissao::teNormal,
       "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode", false},
      {43, TTipoAmbiente::taHomologacao, TTipoEmissao::teSVCRS, "https://dfe-portal.svrs.rs.gov.br/cte/qrCode", false},
      {43, TTipoAmbiente::taHomologacao, TTipoEmissao::teDPEC, "https://dfe-portal.svrs.rs.gov.br/cte/qrCode", true},
      {31, TTipoAmbiente::taProducao, TTipoEmissao::teFSDA,
       "https://portalcte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml", true},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(std::string(k.base) + " tpEmis " + std::string(Codigo(k.tpEmis)));
    // ve400 selects the 4.00 addresses. These bases have no "?", so the expected text adds it.
    const std::string qr = m.engine.UrlQRCode(k.cUF, k.amb, "CTe" + chave, k.tpEmis, TVersaoCTe::ve400);
    std::string esperado = std::string(k.base) + "?chCTe=" + chave + "&tpAmb=" +
                           (k.amb == TTipoAmbiente::taProducao ? "1" : "2");
    if (k.assinado) esperado += "&sign=" + assinar(chave);
    EXPECT_EQ(qr, esperado);
  }
}

// Every 4.00 QR address of the published table is the one embedded for its
// state and environment.
TEST(AssinaturaCTe, EnderecosQRCode400DaTabelaPublicada) {
  const std::map<std::string, int> k_uf = {{"MG", 31}, {"MS", 50}, {"MT", 51}, {"PR", 41}, {"RS", 43}, {"SP", 35}};
  // In the rows used here, field 0 is the document, 1 the state, 2 the environment ("P" for
  // production), 3 the kind of address, 4 the version and 5 the address.
  std::istringstream csv(test::read_file(test::shared_dir() / "data" / "sefaz-urls-documents.csv"));
  Motor m;
  int vistos = 0;
  for (std::string linha; std::getline(csv, linha);) {
    std::vector<std::string> c;
    std::istringstream campos(linha);
    // A plain comma split: a field containing a comma would shift the fields after it.
    for (std::string campo; std::getline(campos, campo, ',');) c.push_back(campo);
    // Rows that are too short, not for CT-e 4.00 QR addresses, or for a state outside k_uf are
    // skipped.
    if (c.size() < 6 || c[0] != "CTe" || c[3] != "URL-QRCode" || c[4] != "4.00" || !k_uf.count(c[1])) continue;
    SCOPED_TRACE(linha);
    const TTipoAmbiente amb = c[2] == "P" ? TTipoAmbiente::taProducao : TTipoAmbiente::taHomologacao;
    // Any 44-character key serves, because only the part before '?' is compared.
    const std::string qr = m.engine.UrlQRCode(k_uf.at(c[1]), amb, "CTe" + std::string(44, '1'),
                                              TTipoEmissao::teNormal, TVersaoCTe::ve400);
    EXPECT_EQ(qr.substr(0, qr.find('?')), c[5]);
    ++vistos;
  }
  // Fixing the count makes a row that stops matching, or a new matching row, fail the test.
  EXPECT_EQ(vistos, 12);
}

TEST(ValidacaoCTe, ModalEDocumentoComETextoCompleto) {
  const std::string original = test::amostra(k_assinado);
  const struct {
    const char* why;
    std::string xml;
    const char* prefixo; // nullptr: valid
    const char* no_erro; // a word of the validator's message
  } k_cases[] = {
      {"the signed sample", original, nullptr, nullptr},
      // Validated in the CT-e namespace all the same.
      {"root without namespace declaration",
       std::regex_replace(original, std::regex("<CTe xmlns=\"[^\"]*\">"), "<CTe>"), nullptr,
       nullptr},
      {"modal: RNTRC with letters",
       std::regex_replace(original, std::regex("<RNTRC>[^<]*</RNTRC>"), "<RNTRC>ABC</RNTRC>"),
       cte::msg::k_falha_modal, "RNTRC"},
      {"document: CFOP with letters",
       std::regex_replace(original, std::regex("<CFOP>[^<]*</CFOP>"), "<CFOP>ABCD</CFOP>"),
       cte::msg::k_falha_dados, "CFOP"},
      {"no CTe element", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><outro/>",
       cte::msg::k_falha_dados, "não encontrada no XML"},
  };
  Motor m;
  for (const auto& k : k_cases) {
    // Each case runs with ExibirErroSchema on and off, which changes only the exception text.
    for (const bool exibir : {true, false}) {
      SCOPED_TRACE(std::string(k.why) + (exibir ? ", ExibirErroSchema" : ""));
      m.engine.Configuracoes().Geral().SetExibirErroSchema(exibir);
      m.c.Limpar();
      // The model is loaded from the valid sample and only the text to validate is replaced, so
      // nCT in the expected message comes from the original.
      ASSERT_TRUE(m.c.CarregarXml(original));
      Conhecimento& item = m.c.Item(0);
      item.SetXmlOriginal(k.xml);
      if (!k.prefixo) {
        EXPECT_NO_THROW(m.c.ValidarTodos());
        continue;
      }
      try {
        m.c.ValidarTodos();
        ADD_FAILURE() << "valid";
      } catch (const ECTeException& e) {
        // The short error is the prefix, the document number, CRLF and then the alerts.
        EXPECT_EQ(item.ErroValidacao,
                  k.prefixo + std::to_string(item.CTe.ide.nCT) + "\r\n" + item.Alertas);
        // The full error starts with the short one and CRLF, followed by the validator's own
        // message, where the expected word is searched.
        ASSERT_EQ(item.ErroValidacaoCompleto.rfind(item.ErroValidacao + "\r\n", 0), 0u);
        EXPECT_NE(item.ErroValidacaoCompleto.find(k.no_erro, item.ErroValidacao.size()),
                  std::string::npos)
            << item.ErroValidacaoCompleto;
        // The exception carries the full text only when ExibirErroSchema is on.
        EXPECT_EQ(e.what(), exibir ? item.ErroValidacaoCompleto : item.ErroValidacao);
      }
    }
  }
}

// A CT-e OS (model 67, passenger transport) filled field by field signs into
// a document that passes its schema and xmlsec1.
TEST(AssinaturaCTe, CTeOSConstruidoDoZero) {
  Motor m;
  // The model is set before Adicionar, so the new item starts as model 67.
  m.engine.Configuracoes().Geral().SetModeloDF(TModeloCTe::moCTeOS);
  Conhecimento& item = m.c.Adicionar();
  TCTe& c = item.CTe;
  ASSERT_EQ(c.ide.mod, TModeloCTe::moCTeOS);
  c.ide.cUF = 41;
  c.ide.CFOP = 5357;
  c.ide.natOp = "PRESTACAO DE SERVICO DE TRANSPORTE DE PASSAGEIROS";
  c.ide.serie = 1;
  c.ide.nCT = 15;
  c.ide.cCT = 10203040;
  c.ide.dhEmi = util::EncodeDateTime({2024, 5, 6, 7, 8, 9});
  c.ide.tpImp = TTipoImpressao::tpImp1;
  c.ide.cMunEnv = 4106902;
  c.ide.xMunEnv = "CURITIBA";
  c.ide.UFEnv = "PR";
  c.ide.modal = TModalCTe::mdRodoviario;
  c.ide.tpServ = TTipoServico::tpServ6;
  c.ide.indIEToma = TIndIEToma::indIEToma1;
  c.ide.cMunIni = 4106902;
  c.ide.xMunIni = "CURITIBA";
  c.ide.UFIni = "PR";
  c.ide.cMunFim = 4119905;
  c.ide.xMunFim = "PONTA GROSSA";
  c.ide.UFFim = "PR";
  c.emit.CNPJ = k_emitente;
  c.emit.IE = "9012345678";
  c.emit.xNome = "TRANSPORTADORA TESTE LTDA";
  c.emit.enderEmit = {"RUA DAS FLORES", "100",    "",   "CENTRO",    4106902,
                      "CURITIBA",       80010000, "PR", "4133334444"};
  TToma toma;
  toma.CNPJ = "11222333000181";
  toma.IE = "1234567890";
  toma.xNome = "TOMADOR TESTE SA";
  toma.enderToma = {"AV BRASIL", "777",    "",   "CENTRO", 4101804,
                    "ARAUCARIA", 83700000, "PR", "1058",   "BRASIL"};
  c.toma = toma;
  c.vPrest.vTPrest = 1500.00;
  c.vPrest.vRec = 1500.00;
  c.vPrest.Comp.push_back({"VIAGEM", 1500.00});
  // ICMS00 with a base of 1500.00 at 12% gives 180.00, the value given here.
  c.imp.ICMS.ICMS00 = TICMS00{"00", 1500.00, 12.00, 180.00};
  TInfCTeNorm norm;
  norm.infServico.xDescServ = "FRETAMENTO";
  TInfModal modal;
  modal.versaoModal = "3.00";
  modal.rodoOS = TRodoOS{"123456789012", "", std::nullopt, std::nullopt};
  norm.infModal = modal;
  c.infCTeNorm = norm;

  item.Assinar();
  // The alerts must not mention <infCte>.
  EXPECT_EQ(item.Alertas.find("<infCte>"), std::string::npos) << item.Alertas;
  const std::string& xml = item.XmlAssinadoAtual();
  EXPECT_NE(xml.find("<CTeOS versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"),
            std::string::npos)
      << xml.substr(0, 200);
  // Characters 20 and 21 of the access key hold the model, here 67.
  EXPECT_EQ(item.Chave().substr(20, 2), "67");
  std::string erro;
  // Both checks hold: the signature verifies with xmlsec1 and the document passes its schema.
  EXPECT_TRUE(test::xmlsec_confere(xml, k_infcte, &erro)) << erro;
  EXPECT_NO_THROW(item.Validar()) << item.ErroValidacaoCompleto;
}
