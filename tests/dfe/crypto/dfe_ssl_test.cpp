/*
 * Exercises TDFeSSL as a facade over the OpenSSL provider: where the certificate comes from and
 * when it is released, hashing and signing through it, checking a document's CNPJ against the
 * certificate, sending requests through a replaceable transport on the caller's thread or its own,
 * and signing XML. The fixture picks the libraries, password and PKCS#12 data before each test,
 * and the first call that needs the certificate opens it. FakeTransport records the last request
 * and can hold its answer back until released.
 */
#include "dfe/dfe_ssl.hpp"

#include "dfe/crypto/messages.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/dfe_ssl_messages.hpp"
#include "dfe/ws/https_transport.hpp"
#include "support/test_support.hpp"
#include "test_pki.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

using namespace dfe;
namespace pki = test::pki;

namespace {

// Records the request and answers what it was given; with `retido`, only
// once Liberar() is called (an answer that never comes in time).
class FakeTransport : public ws::ITransport {
public:
  // The request is recorded before waiting, so a test can inspect it even when the caller gave up;
  // the wait ends at once unless retido is set, and then erro, if set, is thrown instead of
  // returning resposta.
  std::string Enviar(const ws::TRequisicaoHttps& req) override {
    ultima = req;
    std::unique_lock lock(m_mutex);
    m_liberado.wait(lock, [&] { return !retido; });
    if (!erro.empty()) throw EDFeException(erro);
    return resposta;
  }
  // retido is cleared under the mutex before notifying, so a waiting Enviar cannot miss the change
  // and sleep on.
  void Liberar() {
    {
      const std::lock_guard lock(m_mutex);
      retido = false;
    }
    m_liberado.notify_all();
  }
  ws::TRequisicaoHttps ultima;
  std::string resposta = "<ret/>";
  std::string erro;
  bool retido = false;

private:
  std::mutex m_mutex;
  std::condition_variable m_liberado;
};

// Any std::exception is caught here, not only EDFeException, since the thread and transport errors
// are checked as text too.
std::string mensagem_de(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

class Facade : public ::testing::Test {
protected:
  // Every test starts with the crypto, HTTP and XML signing libraries chosen, password 1234 and
  // the company's PKCS#12 in memory, nothing opened yet.
  void SetUp() override {
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetSenha("1234");
    ssl.SetDadosPFX(pki::pkcs12(pki::conjunto().empresa, "1234"));
  }
  TDFeSSL ssl;
};

} // namespace

TEST_F(Facade, UmaFonteDeCadaVezELiberacao) {
  EXPECT_EQ(ssl.NomeProvedor(), "TDFeOpenSSL");
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181") << "a reader opens the certificate";
  EXPECT_TRUE(ssl.CertificadoCarregado());
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  ssl.SetSenha("1234");
  EXPECT_TRUE(ssl.CertificadoCarregado()) << "the same password changes nothing";
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoCarregado()) << "another password releases the certificate";
  EXPECT_EQ(ssl.DadosDoCertificado().NumeroSerie, "");

  // A serial number is stored without spaces and upper-cased, and setting it clears the PKCS#12
  // data: one source is kept at a time.
  ssl.SetNumeroSerie(" ab cd ");
  EXPECT_EQ(ssl.NumeroSerie(), "ABCD");
  EXPECT_EQ(ssl.DadosPFX(), "");
  test::TempDir dir;
  auto file = dir.write("cert.pfx", pki::pkcs12(pki::conjunto().sem_dois_pontos, "outra"));
  // Choosing a file clears the serial number; the first reader then loads it with the password
  // outra set above.
  ssl.SetArquivoPFX(file.string());
  EXPECT_EQ(ssl.NumeroSerie(), "");
  EXPECT_EQ(ssl.CertCNPJ(), "06157250000116");
  EXPECT_EQ(ssl.ArquivoPFX(), "") << "the file's bytes became DadosPFX";
  EXPECT_FALSE(ssl.DadosPFX().empty());
}

TEST_F(Facade, FalhasAoAbrir) {
  TDFeSSL vazio;
  vazio.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // With no source the open fails at once; a missing file is reported by its path on the first
  // reader.
  EXPECT_EQ(mensagem_de([&] { vazio.AbrirCertificado(); }), crypto::msg::k_fonte_nao_especificada);
  vazio.SetArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(mensagem_de([&] { vazio.CertNumeroSerie(); }), "Arquivo: /nao/existe.pfx não encontrado");
  ssl.SetSenha("errada");
  EXPECT_EQ(mensagem_de([&] { ssl.AbrirCertificado(); }), crypto::msg::k_erro_ler_pfx);
  EXPECT_FALSE(ssl.CertificadoCarregado());
}

TEST_F(Facade, CalcHashEValidarHash) {
  // The third argument picks the output form: 0 hexadecimal, 1 base64 of the same SHA-1, 2 raw
  // bytes; a true fourth argument signs with the certificate's key.
  EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, 0), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, 1), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  std::string raw = ssl.CalcHash("abc", TSSLDgst::dgstSHA1, 2);
  EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, raw));
  std::string sig = ssl.CalcHash("abc", TSSLDgst::dgstSHA256, 2, true);
  EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA256, sig, true));
  EXPECT_FALSE(ssl.ValidarHash("abd", TSSLDgst::dgstSHA256, sig, true));
  std::istringstream stream("abc"), vazio;
  // The stream overload hashes the stream's content; a null pointer and an empty stream each fail
  // with a message of their own.
  EXPECT_EQ(ssl.CalcHash(&stream, TSSLDgst::dgstSHA1, 0), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(mensagem_de([&] { ssl.CalcHash(nullptr, TSSLDgst::dgstSHA1); }), crypto::msg::k_stream_invalido);
  EXPECT_EQ(mensagem_de([&] { ssl.CalcHash(&vazio, TSSLDgst::dgstSHA1); }), crypto::msg::k_stream_vazio);
}

TEST_F(Facade, ConferirCNPJCertificado) {
  const struct {
    const char* why;
    const char* cnpj;
    const char* message;
  } k_cases[] = {
      {"same company root, formatted", "11.222.333/0001-81", ""},
      {"another company", "06157250000116", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
      {"invalid check digits", "11222333000180", "Erro CNPJ Documento: CNPJ inválido"},
      {"a CPF is not compared", "12345678909", ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    std::string got = mensagem_de([&] { ssl.ConferirCNPJCertificado(c.cnpj); });
    // An empty expected message means the check must not throw. Against 11222333000181 the same
    // number formatted passes, another company is refused, bad check digits are reported as
    // invalid and an 11-digit CPF is not compared.
    EXPECT_EQ(got, *c.message ? c.message : "(no exception)");
  }
}

TEST_F(Facade, EnviarRequisicaoPeloTransporte) {
  auto fake = std::make_shared<FakeTransport>();
  // Settings reach each request: TLS version, time-out in milliseconds, proxy, and the certificate
  // as a credential; an empty content type becomes SOAP 1.2 with UTF-8.
  ssl.SetTransport(fake);
  ssl.SetSSLType(TSSLType::LT_TLSv1_2);
  ssl.SetTimeOut(3000);
  ssl.SetProxyHost("proxy");
  ssl.SetProxyPort("3128");
  EXPECT_EQ(ssl.EnviarRequisicao("<e/>", "https://sefaz/ws", "", "", "acao"), "<ret/>");
  EXPECT_EQ(fake->ultima.content_type, "application/soap+xml; charset=utf-8");
  EXPECT_EQ(fake->ultima.soap_action, "acao");
  EXPECT_EQ(fake->ultima.versao_tls, ws::TVersaoTls::tls1_2);
  EXPECT_EQ(fake->ultima.timeout_ms, 3000);
  EXPECT_EQ(fake->ultima.proxy_host, "proxy");
  ASSERT_TRUE(fake->ultima.credencial) << "the certificate goes to the TLS client";
  EXPECT_TRUE(ssl.CertificadoCarregado());

  // On its own thread the exchange is awaited until it ends, however slow,
  // within the time-out; one that cannot end before it is given up.
  ssl.SetTimeOutPorThread(true);
  ssl.SetTimeOut(600'000);
  EXPECT_EQ(ssl.EnviarRequisicao("<e/>", "https://sefaz/ws", "", "text/xml", ""), "<ret/>");
  // An error in the sending thread comes back with the thread's prefix in front of its own
  // message.
  fake->erro = "caiu";
  EXPECT_EQ(mensagem_de([&] { ssl.EnviarRequisicao("<e/>", "https://sefaz/ws", "", "", ""); }),
            "Erro na thread de envio: caiu");
  fake->erro.clear();
  // With retido set Enviar blocks, so the 1 ms time-out expires and the facade throws
  // k_timeout_thread while the thread still waits.
  fake->retido = true;
  ssl.SetTimeOut(1);
  EXPECT_EQ(mensagem_de([&] { ssl.EnviarRequisicao("<e/>", "https://sefaz/ws", "", "", ""); }),
            msg_ssl::k_timeout_thread);
  // Releasing lets the thread still blocked in Enviar return instead of waiting forever.
  fake->Liberar();
}

TEST_F(Facade, AssinarMantemADeclaracao) {
  const std::string corpo = "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe1\"><a>1</a>"
                            "</infMDFe></MDFe>";
  // A leading XML declaration stays in front of the signed document and none is added when the
  // input had none; the signed form verifies against infMDFe.
  std::string com = ssl.Assinar("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + corpo, "MDFe", "infMDFe");
  EXPECT_EQ(com.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><MDFe", 0), 0u) << com.substr(0, 60);
  std::string sem = ssl.Assinar(corpo, "MDFe", "infMDFe");
  EXPECT_EQ(sem.rfind("<MDFe", 0), 0u);
  EXPECT_TRUE(ssl.ValidarAssinatura(sem, "infMDFe").ok);
  EXPECT_TRUE(ssl.CertificadoCarregado());
}
