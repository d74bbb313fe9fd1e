/*
 * Exercises the OpenSSL provider with certificates from the test PKI: loading PKCS#12 data, the
 * certificate record it fills, where the CNPJ or CPF is found, load failures, the shared cache of
 * decrypted PKCS#12 files, digests and RSA signatures in their output forms, and the credential
 * handed to the transport. A provider must load with CarregarCertificadoDeDadosPFX or
 * CarregarCertificadoPublico before LerDadosCarregados or signing can use it, and
 * FecharCertificado drops what was loaded. Failures surface as EDFeException carrying fixed
 * messages from the messages header, which the tests compare as text.
 */
#include "dfe/crypto/dfe_openssl.hpp"

#include "dfe/crypto/cache_pfx.hpp"
#include "dfe/crypto/credencial.hpp"
#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/pkcs11_store.hpp"
#include "dfe/dfe_exception.hpp"
#include "support/test_support.hpp"
#include "test_pki.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using namespace dfe::crypto;
namespace pki = test::pki;

namespace {

// Returns the message of an EDFeException thrown by f, or a fixed marker when nothing is thrown;
// any other exception type propagates and fails the test.
std::string mensagem_de(const std::function<void()>& f) {
  try {
    f();
  } catch (const dfe::EDFeException& e) {
    return e.what();
  }
  return "(no exception)";
}

// Serial number as BN_bn2hex prints it, uppercase hex without a sign byte; both the BIGNUM and the
// printed buffer are freed before returning.
std::string serie_openssl(X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  char* hex = BN_bn2hex(bn);
  std::string s = hex;
  OPENSSL_free(hex);
  BN_free(bn);
  return s;
}

} // namespace

// The legacy and the AES-256 PKCS#12 encodings must load to the same record; each pass uses a
// fresh provider so nothing carries over.
TEST(TDFeOpenSSL, CarregaPkcs12ModernoELegado) {
  const auto& c = pki::conjunto();
  for (bool legado : {false, true}) {
    SCOPED_TRACE(legado ? "RC2-40 / 3DES" : "AES-256");
    TDFeOpenSSL p;
    p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "1234", legado), "1234");
    auto d = p.LerDadosCarregados();
    EXPECT_EQ(d.Razao, "EMPRESA TESTE LTDA");
    EXPECT_EQ(d.CNPJ, "11222333000181");
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
  }
}

TEST(TDFeOpenSSL, RegistroDoCertificado) {
  const auto& c = pki::conjunto();
  TDFeOpenSSL p;
  p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "x"), "x");
  auto d = p.LerDadosCarregados();
  // The random serial has its high bit set, so DER keeps a leading zero byte.
  EXPECT_EQ(d.NumeroSerie, "00" + serie_openssl(c.empresa.cert.get()));
  EXPECT_EQ(d.SubjectName, "C=BR, O=ICP-Brasil, CN=EMPRESA TESTE LTDA:11222333000181");
  EXPECT_EQ(d.IssuerName, "C=BR, O=ICP-Brasil, CN=AC TESTE RFB G5");
  EXPECT_EQ(d.Certificadora, "AC TESTE");
  // The thumbprint is 20 bytes shown as 40 uppercase hex digits.
  EXPECT_EQ(d.ImpressaoDigital.size(), 40u);
  EXPECT_EQ(d.ImpressaoDigital.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // CertificadoBase64 carries the DER; decoded back it must equal the certificate that went into
  // the PKCS#12.
  std::string der = util::base64_decode(d.CertificadoBase64);
  auto pder = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr back{d2i_X509(nullptr, &pder, static_cast<long>(der.size()))};
  ASSERT_TRUE(back);
  EXPECT_EQ(X509_cmp(back.get(), c.empresa.cert.get()), 0);
  // notAfter is 365 days from now, in local time.
  std::time_t venc = util::to_time_t_local(d.Vencimento);
  // The 120-second tolerance covers the time between issuing the test certificate and this check.
  EXPECT_NEAR(static_cast<double>(venc - std::time(nullptr)), 365.0 * 86400, 120);
}

TEST(TDFeOpenSSL, CnpjDaExtensaoSubjectAltName) {
  // Each leaf puts the document in one place or both, and the CNPJ must come from whichever place
  // holds a valid one: the CN after a colon or the other-name in subjectAltName.
  const auto& c = pki::conjunto();
  // Alphanumeric CNPJs, each in one place only, or wrong in the CN.
  const pki::Par alfa_san =
      pki::folha(c.ca, {.cn = "TRANSPORTES ALFA LTDA", .san_cnpj = "12ABC34501DE35"});
  const pki::Par alfa_cn = pki::folha(c.ca, {.cn = "TRANSPORTES ALFA LTDA:12ABC34501DE35"});
  const pki::Par alfa_cn_errado = pki::folha(
      c.ca, {.cn = "TRANSPORTES ALFA LTDA:12ABC34501DE36", .san_cnpj = "12ABC34501DE35"});
  const struct {
    const char* why;
    const pki::Par* par;
    const char* razao;
    const char* cnpj;
  } k_cases[] = {
      {"CNPJ only in other-name 2.16.76.1.3.3", &c.sem_dois_pontos,
       "TRANSPORTES SEM DOIS PONTOS LTDA", "06157250000116"},
      {"CPF in characters 9-19 of other-name 2.16.76.1.3.1", &c.pessoa_fisica, "FULANO DE TAL",
       "12345678909"},
      {"alphanumeric CNPJ only in other-name 2.16.76.1.3.3", &alfa_san, "TRANSPORTES ALFA LTDA",
       "12ABC34501DE35"},
      {"alphanumeric CNPJ only in the CN after the colon", &alfa_cn, "TRANSPORTES ALFA LTDA",
       "12ABC34501DE35"},
      {"wrong check digits in the CN: the other-name's", &alfa_cn_errado, "TRANSPORTES ALFA LTDA",
       "12ABC34501DE35"},
  };
  // When the CN's check digits are wrong the other-name's CNPJ is used, as the last case shows.
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    TDFeOpenSSL p;
    p.CarregarCertificadoDeDadosPFX(pki::pkcs12(*k.par, "s"), "s");
    auto d = p.LerDadosCarregados();
    EXPECT_EQ(d.Razao, k.razao);
    EXPECT_EQ(d.CNPJ, k.cnpj);
  }
}

TEST(TDFeOpenSSL, CertificadoDeTesteCompartilhado) {
  TDFeOpenSSL p;
  auto pfx = test::read_file(test::shared_dir() / "samples/certs/cert_cnpj_06157250000116_senha_minhasenha.pfx");
  p.CarregarCertificadoDeDadosPFX(pfx, "minhasenha");
  auto d = p.LerDadosCarregados();
  EXPECT_EQ(d.NumeroSerie, "1082E117E4D7811FCA45E4EDA0D757DD498C3F85");
  // Without a colon the whole CN becomes Razao, and in this file the CN is the formatted CNPJ
  // itself.
  EXPECT_EQ(d.Razao, "06.157.250/0001-16");
  EXPECT_EQ(d.CNPJ, "") << "no colon in the CN and no ICP-Brasil other-name";
}

TEST(TDFeOpenSSL, FalhasAoCarregar) {
  const auto& c = pki::conjunto();
  const std::string erro = std::string(msg::k_erro_ler_pfx);
  TDFeOpenSSL p;
  // A wrong password, bytes that are not PKCS#12 and empty input all give the same message, so
  // callers cannot tell the causes apart.
  EXPECT_EQ(mensagem_de([&] { p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "certa"), "errada"); }), erro);
  EXPECT_EQ(mensagem_de([&] { p.CarregarCertificadoDeDadosPFX("isto não é PKCS#12", "x"); }), erro);
  EXPECT_EQ(mensagem_de([&] { p.CarregarCertificadoDeDadosPFX("", ""); }), erro);
  EXPECT_EQ(mensagem_de([&] { p.LerDadosCarregados(); }), msg::k_certificado_nao_carregado)
      << "a failed load leaves nothing loaded";
  auto msg_senha = mensagem_de([&] { p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "segredo1"), "segredo2"); });
  EXPECT_EQ(msg_senha.find("segredo"), std::string::npos) << "the password never shows in a message";
}

// A server opens the same PKCS#12 request after request: it is decrypted
// once per (content, password), and only a right password ever gets the key.
TEST(TDFeOpenSSL, Pkcs12DecifradoUmaVezPorConteudoESenha) {
  const auto& c = pki::conjunto();
  // Limpar empties the shared cache so the first load below must decrypt; Decifrados counts
  // decryptions actually performed.
  TCachePFX::Instancia().Limpar();
  const std::string empresa = pki::pkcs12(c.empresa, "certa");
  const std::string outra = pki::pkcs12(c.sem_dois_pontos, "certa");
  const auto antes = TCachePFX::Instancia().Decifrados();
  const auto carrega = [](const std::string& pfx, const std::string& senha) {
    TDFeOpenSSL p;
    p.CarregarCertificadoDeDadosPFX(pfx, senha);
    return p.LerDadosCarregados().NumeroSerie;
  };
  const std::string serie = carrega(empresa, "certa");
  EXPECT_EQ(carrega(empresa, "certa"), serie);
  EXPECT_EQ(TCachePFX::Instancia().Decifrados(), antes + 1) << "opened again for the same content and password";

  // A wrong or empty password is never served from the cache: each is tried against the file,
  // fails and counts as a decryption.
  EXPECT_EQ(mensagem_de([&] { carrega(empresa, "errada"); }), msg::k_erro_ler_pfx)
      << "a wrong password reaches a key once the right one was used";
  EXPECT_EQ(mensagem_de([&] { carrega(empresa, ""); }), msg::k_erro_ler_pfx);
  const std::string serie_outra = carrega(outra, "certa");
  EXPECT_NE(serie_outra, serie) << "another file (a renewed certificate) must be read again";
  EXPECT_EQ(carrega(empresa, "certa"), serie);
  // antes + 4 counts the first right load, the two failed attempts and the other file; loading
  // empresa again with its right password adds nothing.
  EXPECT_EQ(TCachePFX::Instancia().Decifrados(), antes + 4);

  // Signing with the shared key after the first holder is gone.
  TDFeOpenSSL p;
  p.CarregarCertificadoDeDadosPFX(empresa, "certa");
  // The providers built in carrega are gone, yet p signs with the key kept for this content and
  // password.
  const std::string assinatura = p.CalcHash("dados", TSSLDgst::dgstSHA1, true);
  EXPECT_TRUE(p.ValidarHash("dados", TSSLDgst::dgstSHA1, assinatura, true));
}

TEST(TDFeOpenSSL, CalcHashDigestsEFormas) {
  TDFeOpenSSL p;
  const struct {
    TSSLDgst dgst;
    const char* hex;
  } k_cases[] = {
      {TSSLDgst::dgstMD5, "900150983CD24FB0D6963F7D28E17F72"},
      {TSSLDgst::dgstSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {TSSLDgst::dgstSHA, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {TSSLDgst::dgstSHA256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {TSSLDgst::dgstSHA512, "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C"
                             "23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
  };
  // CalcHash without signing returns raw digest bytes; hexadecimal gives uppercase hex, base64
  // round-trips and binario returns the bytes as they are. dgstSHA yields the same bytes as
  // dgstSHA1, and ValidarHash accepts the digest only for the input it came from.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(nome_digest(c.dgst));
    std::string raw = p.CalcHash("abc", c.dgst, false);
    EXPECT_EQ(formatar_saida(raw, TFormaSaida::hexadecimal), c.hex);
    EXPECT_EQ(util::base64_decode(formatar_saida(raw, TFormaSaida::base64)), raw);
    EXPECT_EQ(formatar_saida(raw, TFormaSaida::binario), raw);
    EXPECT_TRUE(p.ValidarHash("abc", c.dgst, raw, false));
    EXPECT_FALSE(p.ValidarHash("abd", c.dgst, raw, false));
  }
  // A digest this provider lacks, dgstRMD160 here, is refused with a message that names it.
  EXPECT_EQ(mensagem_de([&] { p.CalcHash("abc", TSSLDgst::dgstRMD160, false); }),
            "Digest dgstRMD160 não suportado em TDFeOpenSSL");
  // An empty hash to check is an error, not a false result.
  EXPECT_EQ(mensagem_de([&] { p.ValidarHash("abc", TSSLDgst::dgstSHA1, "", false); }), msg::k_hash_vazio);
}

TEST(TDFeOpenSSL, AssinaturaRsaConfereComChavePublica) {
  const auto& c = pki::conjunto();
  TDFeOpenSSL p;
  // Signing before any certificate is loaded fails with k_certificado_sem_crypto.
  EXPECT_EQ(mensagem_de([&] { p.CalcHash("abc", TSSLDgst::dgstSHA1, true); }), msg::k_certificado_sem_crypto);
  p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "s"), "s");
  for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
    SCOPED_TRACE(nome_digest(dgst));
    std::string sig = p.CalcHash("documento", dgst, true);
    // 256 bytes of signature means the test key is 2048-bit RSA.
    EXPECT_EQ(sig.size(), 256u);
    EXPECT_EQ(p.CalcHash("documento", dgst, true), sig) << "PKCS#1 v1.5 is deterministic";
    TDFeOpenSSL publico;
    // A provider loaded from the certificate alone verifies signatures but cannot sign, having no
    // private key.
    publico.CarregarCertificadoPublico(p.LerDadosCarregados().CertificadoBase64);
    EXPECT_TRUE(publico.ValidarHash("documento", dgst, sig, true));
    EXPECT_FALSE(publico.ValidarHash("documentO", dgst, sig, true));
    EXPECT_EQ(mensagem_de([&] { publico.CalcHash("x", dgst, true); }), msg::k_chave_nao_definida);
  }
}

// The signing context is kept between signatures: it must follow the loaded
// key and the digest, never sign with the one of a previous certificate.
TEST(TDFeOpenSSL, ContextoDeAssinaturaSegueChaveEDigest) {
  const auto& c = pki::conjunto();
  TDFeOpenSSL p;
  // Builds a verifier from the certificate p holds at the time of the call, so each verifier keeps
  // the public key of its own load.
  const auto publico_de = [](TDFeOpenSSL& origem) {
    auto publico = std::make_unique<TDFeOpenSSL>();
    publico->CarregarCertificadoPublico(origem.LerDadosCarregados().CertificadoBase64);
    return publico;
  };
  p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "s"), "s");
  const auto empresa = publico_de(p);
  const std::string sha1 = p.CalcHash("documento", TSSLDgst::dgstSHA1, true);
  const std::string sha256 = p.CalcHash("documento", TSSLDgst::dgstSHA256, true);
  EXPECT_TRUE(empresa->ValidarHash("documento", TSSLDgst::dgstSHA1, sha1, true));
  EXPECT_TRUE(empresa->ValidarHash("documento", TSSLDgst::dgstSHA256, sha256, true));
  // Going back to SHA-1 after SHA-256 must reproduce the first signature, so the kept context
  // switches to the digest asked for.
  EXPECT_EQ(p.CalcHash("documento", TSSLDgst::dgstSHA1, true), sha1) << "back to the first digest";

  // Loading another PKCS#12 into the same provider replaces the key: its signatures verify with
  // the new certificate and not with the old one.
  p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.pessoa_fisica, "t"), "t");
  const auto pessoa = publico_de(p);
  const std::string outra = p.CalcHash("documento", TSSLDgst::dgstSHA1, true);
  EXPECT_TRUE(pessoa->ValidarHash("documento", TSSLDgst::dgstSHA1, outra, true));
  EXPECT_FALSE(empresa->ValidarHash("documento", TSSLDgst::dgstSHA1, outra, true));

  p.FecharCertificado();
  EXPECT_EQ(mensagem_de([&] { p.CalcHash("documento", TSSLDgst::dgstSHA1, true); }), msg::k_certificado_sem_crypto);
}

TEST(TDFeOpenSSL, CredencialParaOTransporte) {
  const auto& c = pki::conjunto();
  TDFeOpenSSL p;
  p.CarregarCertificadoDeDadosPFX(pki::pkcs12(c.empresa, "s"), "s");
  // The credential carries the private key and the thumbprint the record shows.
  auto cred = p.ContextoCertificado();
  ASSERT_TRUE(cred->chave());
  EXPECT_EQ(cred->impressao_digital(), p.LerDadosCarregados().ImpressaoDigital);
  p.FecharCertificado();
  EXPECT_EQ(X509_cmp(cred->certificado(), c.empresa.cert.get()), 0) << "the credential outlives the provider's copy";
}

TEST(TDFeSSLCryptClass, SemProvedorNadaESuportado) {
  // Without a provider the base class throws a not-supported message naming the operation and the
  // class.
  TDFeSSLCryptClass base;
  EXPECT_EQ(mensagem_de([&] { base.CalcHash("abc", TSSLDgst::dgstSHA1, false); }),
            "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
  EXPECT_EQ(mensagem_de([&] { base.LerCertificadosStore(); }),
            "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass");
}
