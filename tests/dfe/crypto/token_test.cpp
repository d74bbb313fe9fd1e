// The PKCS#11 store on a SoftHSM2 token made for this process.
#include "dfe/crypto/dfe_openssl.hpp"
#include "dfe/dfe_ssl.hpp"
#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/pkcs11_store.hpp"
#include "test_pki.hpp"

#include <gtest/gtest.h>

using namespace dfe::crypto;
namespace pki = test::pki;

namespace {

class Token : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipped when SoftHSM2 is absent. Otherwise preparar_token has already set the environment
    // the token store reads.
    if (!pki::preparar_token()) GTEST_SKIP() << "SoftHSM2 not installed";
  }
  // The token holds empresa's key and certificate, so loading the software PKCS#12 of the same
  // pair gives the serial number the token certificate must have.
  static std::string serie() {
    TDFeOpenSSL p;
    p.CarregarCertificadoDeDadosPFX(pki::pkcs12(pki::conjunto().empresa, "s"), "s");
    return p.LerDadosCarregados().NumeroSerie;
  }
};

} // namespace

TEST_F(Token, ListagemSemPinComTipoDesconhecido) {
  TDFeOpenSSL p;
  // Listing needs no PIN. The type stays unknown because no certificate was opened.
  auto lista = p.LerCertificadosStore();
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].NumeroSerie, serie());
  EXPECT_EQ(lista[0].CNPJ, "11222333000181");
  EXPECT_EQ(lista[0].Tipo, TSSLTipoCertificado::tpcDesconhecido);
  // An empty PinsDefinidos means no PIN is held for any serial.
  EXPECT_EQ(TTokenStore::instance().PinsDefinidos(), "") << "listing gives no PIN";
}

TEST_F(Token, SerieInexistente) {
  TDFeOpenSSL p;
  try {
    // "ABCDEF" is not the serial of the token's only certificate, so loading must fail with the
    // not-found message.
    p.CarregarCertificadoDeNumeroSerie("ABCDEF", pki::k_pin);
    FAIL();
  } catch (const dfe::EDFeException& e) {
    EXPECT_STREQ(e.what(), "Certificado Série: \"ABCDEF\", não encontrado!");
  }
}

// One sequence: the token's login state carries from step to step.
TEST_F(Token, PinErradoDepoisAssinaturaNoToken) {
  const std::string s = serie();
  {
    TDFeOpenSSL p;
    try {
      // A wrong PIN raises EFalhaPIN and is not kept, as the following check shows.
      p.CarregarCertificadoDeNumeroSerie(s, "9999");
      FAIL() << "wrong PIN accepted";
    } catch (const EFalhaPIN& e) {
      EXPECT_EQ(e.what(), msg::k_pin_errado);
    }
    EXPECT_EQ(TTokenStore::instance().PinsDefinidos(), "");
  }
  {
    TDFeOpenSSL sem_pin;
    // With an empty PIN the certificate still loads as A3, but the key is hidden until login, so
    // signing throws.
    sem_pin.CarregarCertificadoDeNumeroSerie(s, "");
    EXPECT_EQ(sem_pin.LerDadosCarregados().Tipo, TSSLTipoCertificado::tpcA3);
    EXPECT_THROW(sem_pin.CalcHash("x", TSSLDgst::dgstSHA1, true), dfe::EDFeException)
        << "without a PIN the token shows no key";
  }
  TDFeOpenSSL p;
  p.CarregarCertificadoDeNumeroSerie(s, pki::k_pin);
  // After a successful login the serial is held, followed by a comma.
  EXPECT_EQ(TTokenStore::instance().PinsDefinidos(), s + ",");
  auto d = p.LerDadosCarregados();
  EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA3);
  EXPECT_TRUE(p.ChavePrivadaAcessivel()) << "a hardware key";
  std::string sig = p.CalcHash("documento", TSSLDgst::dgstSHA1, true);
  TDFeOpenSSL publico;
  publico.CarregarCertificadoPublico(d.CertificadoBase64);
  EXPECT_TRUE(publico.ValidarHash("documento", TSSLDgst::dgstSHA1, sig, true));
  // Same signature as the software copy of the key: the token signed PKCS#1 v1.5.
  TDFeOpenSSL a1;
  a1.CarregarCertificadoDeDadosPFX(pki::pkcs12(pki::conjunto().empresa, "s"), "s");
  // PKCS#1 v1.5 signatures are deterministic, so the token and the software key must give
  // identical bytes.
  EXPECT_EQ(a1.CalcHash("documento", TSSLDgst::dgstSHA1, true), sig);
  p.FecharCertificado();
  // Closing the certificate drops its PIN.
  EXPECT_EQ(TTokenStore::instance().PinsDefinidos(), "");
}

TEST_F(Token, FacadePinRecusadoEsqueceASenha) {
  dfe::TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::TSSLCryptLib::cryOpenSSL);
  ssl.SetNumeroSerie(serie());
  ssl.SetSenha("0000");
  try {
    ssl.AbrirCertificado();
    FAIL() << "wrong PIN accepted";
  } catch (const dfe::EDFeException& e) {
    EXPECT_EQ(e.what(), msg::k_pin_errado);
  }
  // After the facade sees a refused PIN it clears Senha, so a later open does not send the same
  // wrong PIN again.
  EXPECT_EQ(ssl.Senha(), "") << "a refused PIN is not tried again";
  EXPECT_EQ(TTokenStore::instance().PinsDefinidos(), "");
}
