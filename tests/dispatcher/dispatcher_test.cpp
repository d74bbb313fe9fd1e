/*
 * Tests TDispatcher as a whole. Covered are the log banner, command lookup, how failures become
 * response fields, per-emitter folders, path checks on token and serial, choosing the certificate
 * file, and engine settings. Each test builds a dispatcher from the fixture's conf and resp, runs
 * a command or inspects the CTe, MDFe and NFe engines, then compares fields, log text or engine
 * settings. Certificate tests write PKCS#12 files from the test PKI into certificados/ under the
 * temporary folder.
 */
#include "dispatcher/dispatcher.hpp"

#include "dfe/crypto/dfe_openssl.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher_fixture.hpp"
#include "test_pki.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using dispatcher::TDispatcher;
using test::DispatcherTest;

namespace {

using Fields = std::vector<dispatcher::TFieldResponse::Field>;

TEST_F(DispatcherTest, BannerNamesEmitterCertificateAndEnvironment) {
  const struct {
    const char* why;
    const char* token;
    const char* serie;
    std::uint8_t ambiente;
    const char* banner;
  } k_cases[] = {
      {"all parts", "0001", "AB12", 1, "Emissor: 0001 Certificado: AB12 Ambiente: Homologacao\n"},
      {"no token, production", "", "AB12", 0, "Certificado: AB12 Ambiente: Producao\n"},
      {"nothing but the environment", "", "", 1, "Ambiente: Homologacao\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The log is cleared for each case, so only this case's banner is compared.
    log.str("");
    conf->token = c.token;
    conf->serie = c.serie;
    conf->ambiente = c.ambiente;
    TDispatcher d(conf, resp);
    d.RunCommand("versao", {"versao"});
    // Parts without a value are left out of the banner; the environment is always present.
    EXPECT_EQ(log.str(), c.banner);
  }
}

TEST_F(DispatcherTest, VersaoAnswersTheBuildVersion) {
  TDispatcher d(conf, resp);
  d.RunCommand("versao", {"versao"});
  // The version command answers one field and sends exactly once.
  EXPECT_EQ(resp->Fields(), (Fields{{"Versao", "2.0.20.0"}}));
  EXPECT_EQ(resp->sends, 1);

  auto doc = std::make_shared<test::TestResponse>();
  TDispatcher d2(conf, doc);
  // The document route ignores the document for versao.
  d2.RunDocumentCommand("versao", "<ignored/>");
  EXPECT_EQ(doc->Fields(), (Fields{{"Versao", "2.0.20.0"}}));
}

TEST_F(DispatcherTest, UnknownCommandLogsBannerThenSendsOneErrorField) {
  TDispatcher d(conf, resp);
  // Command names match case included, so "Versao" is unknown, though the banner is still logged.
  d.RunCommand("Versao", {"Versao"}); // names compare case included
  EXPECT_EQ(log.str(), "Ambiente: Homologacao\n");
  EXPECT_EQ(resp->Fields(), (Fields{{"Error", "Comando Versao inexistente!"}}));
  EXPECT_EQ(resp->sends, 1);

  auto doc = std::make_shared<test::TestResponse>();
  TDispatcher d2(conf, doc);
  d2.RunDocumentCommand("nada", "");
  EXPECT_EQ(doc->Fields(), (Fields{{"Error", "Comando nada inexistente!"}}));
  EXPECT_EQ(doc->sends, 1);
}

TEST_F(DispatcherTest, FailuresBecomeFieldsAfterWhatTheHandlerSet) {
  using dispatcher::EFalhaValidacao;
  using dispatcher::ERejeicaoSefaz;
  const struct {
    const char* why;
    std::function<void()> fail;
    Fields fields;
    const char* logged;
  } k_cases[] = {
      {"validation: cStat -1 and the validator's detail",
       [] { throw EFalhaValidacao("Falha ao validar mCTe id 0", "cvc-elt.1: bad"); },
       {{"cStat", "-1"}, {"Protocolo", "1"}, {"xMotivo", "cvc-elt.1: bad"}},
       ""},
      {"rejection: SEFAZ's cStat replaces the handler's in place",
       [] { throw ERejeicaoSefaz(204, "Duplicidade de CT-e"); },
       {{"cStat", "204"}, {"Protocolo", "1"}, {"xMotivo", "Duplicidade de CT-e"}},
       ""},
      {"other: logged at ERROR and reported as Error",
       [] { throw dfe::EDFeException("falhou"); },
       {{"cStat", "100"}, {"Protocolo", "1"}, {"Error", "falhou"}},
       "falhou\n"},
      {"missing argument",
       [] { dispatcher::TEntradaComando::DeLista({"consulta-nfe"}).Argumento(1); },
       {{"cStat", "100"}, {"Protocolo", "1"}, {"Error", "List index out of bounds (1)"}},
       "List index out of bounds (1)\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    log.str("");
    test::TestResponse r;
    // MapearFalhas runs the body and turns what it throws into fields added after those the body
    // set. A validation failure sets cStat to -1 in place and adds xMotivo without logging. A
    // SEFAZ rejection replaces cStat in place with its own code. Other exceptions are logged and
    // added as Error.
    dispatcher::MapearFalhas(r, [&] {
      r.SetInteger("cStat", 100);
      r.SetValue("Protocolo", "1");
      c.fail();
    });
    EXPECT_EQ(r.Fields(), c.fields);
    EXPECT_EQ(log.str(), c.logged);
  }
}

TEST(DispatcherExceptions, CarryTheirDesignNames) {
  // ClassNameOf gives the exception's class name as written in the expected strings.
  EXPECT_EQ(dfe::ClassNameOf(dispatcher::EFalhaValidacao("m", "d")), "EFalhaValidacao");
  EXPECT_EQ(dfe::ClassNameOf(dispatcher::ERejeicaoSefaz(204, "m")), "ERejeicaoSefaz");
  dispatcher::TDocumentoFiscal doc(R"(<infCte Id="CTe1">)");
  doc.SetId(7);
  // Built from a document, the message uses the document's id (7) and the "mCTe" kind taken from
  // its infCte.
  const dispatcher::EFalhaValidacao e(doc, "detalhe");
  EXPECT_STREQ(e.what(), "Falha ao validar mCTe id 7");
  EXPECT_EQ(e.Detalhe, "detalhe");
}

TEST_F(DispatcherTest, EnginesWorkInTheEmittersFolderCreatedOnlyByWork) {
  conf->token = "0001";
  TDispatcher d(conf, resp);
  const std::string base = (fs::current_path() / "xml" / "0001").string();
  // A request that fails before any work leaves no folder behind.
  d.RunCommand("nao-existe", {"nao-existe"});
  EXPECT_FALSE(fs::exists("xml"));
  EXPECT_EQ(d.PastaBase(), base);
  // Every engine works in xml/<token>/ with a trailing slash; events go into its eventos/
  // subfolder.
  EXPECT_EQ(d.CTe().Configuracoes().Arquivos().PathCTe(), base + "/");
  EXPECT_EQ(d.MDFe().Configuracoes().Arquivos().PathMDFe(), base + "/");
  EXPECT_EQ(d.NFe().Configuracoes().Arquivos().PathNFe(), base + "/");
  EXPECT_EQ(d.CTe().Configuracoes().Arquivos().PathEvento(), base + "/eventos/");
  EXPECT_EQ(d.CTe().Configuracoes().Arquivos().PathSalvar(), base + "/");
  // Schemas are found under the working folder, one subfolder per document kind.
  EXPECT_EQ(d.CTe().Configuracoes().Arquivos().PathSchemas(),
            (fs::current_path() / "Schemas" / "CTe/").string());
  EXPECT_EQ(d.MDFe().Configuracoes().Arquivos().PathSchemas(),
            (fs::current_path() / "Schemas" / "MDFe/").string());
}

TEST_F(DispatcherTest, EmptyTokenSharesTheXmlFolder) {
  TDispatcher d(conf, resp);
  // With no token, the base is the shared xml/ folder; the events path has no trailing slash.
  EXPECT_EQ(d.PastaBase(), fs::current_path().string() + "/xml/");
  EXPECT_EQ(d.PastaEventos(), fs::current_path().string() + "/xml/eventos");
}

TEST_F(DispatcherTest, RefusesTokenOrSerialThatIsNotAPlainPathComponent) {
  const struct {
    const char* why;
    std::string token;
    std::string serie;
  } k_cases[] = {
      {"parent token", "..", ""},      {"current token", ".", ""},
      {"token with slash", "a/b", ""}, {"token with backslash", "a\\b", ""},
      {"token with colon", "c:x", ""}, {"token with NUL", std::string("..\0x", 4), ""},
      {"parent serial", "0001", ".."}, {"serial with slash", "0001", "../../etc/x"},
      {"token longer than a file name takes", std::string(300, 't'), ""},
      {"serial longer than a file name takes", "0001", std::string(129, 'A')},
  };
  // Each case must make the constructor throw ECaminhoInvalido. The token or serial must be one
  // plain path component: no ".", "..", slash, backslash, colon or NUL. The token must fit a
  // 300-character limit and the serial a 129-character one.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    conf->token = c.token;
    conf->serie = c.serie;
    try {
      TDispatcher d(conf, resp);
      ADD_FAILURE() << "accepted";
    } catch (const dispatcher::ECaminhoInvalido& e) {
      // The message must not reveal the server's working folder.
      EXPECT_EQ(std::string(e.what()).find(fs::current_path().string()), std::string::npos)
          << "no server path in " << e.what();
    }
    // A refused token or serial must leave the temporary folder empty.
    EXPECT_TRUE(fs::is_empty(fs::current_path())) << "nothing may be created";
  }
}

TEST_F(DispatcherTest, CertificateFilePrecedence) {
  const struct {
    const char* why;
    std::vector<const char*> files;
    const char* arquivo;
    const char* numeroSerie;
  } k_cases[] = {
      {"serial file wins over token file", {"AB12.pfx", "0001.pfx"}, "./certificados/AB12.pfx", ""},
      {"token file when no serial file", {"0001.pfx"}, "./certificados/0001.pfx", ""},
      {"store serial when no file", {}, "", "AB12"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The certificates folder is cleared, so files from earlier cases do not change the choice.
    fs::remove_all("certificados");
    for (const char* f : c.files)
      dir.write(std::string("certificados/") + f, "pfx");
    conf->token = "0001";
    conf->serie = "AB12";
    conf->senha = "1234";
    TDispatcher d(conf, resp);
    // Every engine and its SSL object must agree on the chosen file, the serial and the password.
    for (dfe::TDFeEngine* e :
         {static_cast<dfe::TDFeEngine*>(&d.CTe()), static_cast<dfe::TDFeEngine*>(&d.MDFe()),
          static_cast<dfe::TDFeEngine*>(&d.NFe())}) {
      const auto& cert = e->Configuracoes().Certificados();
      // A file named after the serial wins over the token's file. With neither file, the PFX path
      // is empty and the serial is kept for the store.
      EXPECT_EQ(cert.ArquivoPFX(), c.arquivo);
      EXPECT_EQ(cert.NumeroSerie(), c.numeroSerie);
      EXPECT_EQ(cert.Senha(), "1234");
      EXPECT_EQ(e->SSL().ArquivoPFX(), c.arquivo);
    }
  }
}

// The test PKI's company certificate belongs to CNPJ 11222333000181 (root 11222333).
TEST_F(DispatcherTest, TokenSignsOnlyWithItsOwnCertificate) {
  // The libraries are initialised before loading a PKCS#12 outside any engine.
  dfe::InicializarBibliotecas();
  const std::string pfx = test::pki::pkcs12(test::pki::conjunto().empresa, "minhasenha");
  dfe::crypto::TDFeOpenSSL leitor;
  leitor.CarregarCertificadoDeDadosPFX(pfx, "minhasenha");
  // The serial is read from the loaded certificate, so the file named after it in the third case
  // matches it.
  const std::string serial = leitor.LerDadosCarregados().NumeroSerie;
  const struct {
    const char* why;
    std::string token;
    std::string serie;
    std::vector<std::string> files;
    std::string arquivo; // ArquivoPFX chosen
    bool carrega;        // the certificate opens; else the failure names the token
  } k_cases[] = {
      {"the default serves requests without a token", "", "", {".pfx"}, "./certificados/.pfx", true},
      {"a token's own file wins over the default", "0001", "", {".pfx", "0001.pfx"}, "./certificados/0001.pfx", true},
      {"a token's file named after its serial", "0001", serial, {serial + ".pfx"},
       "./certificados/" + serial + ".pfx", true},
      {"a serial naming another token's file", "0001", "0002", {"0002.pfx"}, "./certificados/0002.pfx", false},
      {"a token without its own file never takes another emitter's default", "0001", "", {".pfx"},
       "./certificados/.pfx", false},
      {"a token of another CNPJ root neither", "06157250000116", "", {".pfx"}, "./certificados/.pfx", false},
      {"a token of the default's CNPJ root may use it", "11222333000262", "", {".pfx"}, "./certificados/.pfx",
       true},
      {"a token with no certificate at all", "0001", "", {}, "", false},
  };
  // Cases: a ".pfx" file is the default. A token without its own file may use the default only
  // when its first eight characters equal the certificate's CNPJ root, 11222333. So 11222333000262
  // is accepted, while 0001 and 06157250000116 are refused.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all("certificados");
    for (const std::string& f : c.files)
      dir.write("certificados/" + f, pfx);
    conf->token = c.token;
    conf->serie = c.serie;
    conf->senha = "minhasenha";
    TDispatcher d(conf, resp);
    for (dfe::TDFeEngine* e :
         {static_cast<dfe::TDFeEngine*>(&d.CTe()), static_cast<dfe::TDFeEngine*>(&d.MDFe())}) {
      EXPECT_EQ(e->SSL().ArquivoPFX(), c.arquivo);
      if (c.carrega) {
        EXPECT_EQ(e->SSL().CertCNPJ(), "11222333000181");
        continue;
      }
      try {
        e->SSL().AbrirCertificado();
        ADD_FAILURE() << "loaded";
      } catch (const dfe::EDFeException& ex) {
        // The refusal must quote the token in double quotes, so the caller sees which emitter was
        // denied.
        EXPECT_NE(std::string(ex.what()).find("\"" + c.token + "\""), std::string::npos) << ex.what();
      }
      // A refused certificate stays unloaded after the failed open.
      EXPECT_FALSE(e->SSL().CertificadoCarregado());
    }
  }
}

// The emitter-root check with an alphanumeric CNPJ: the root is the first 8
// characters, a token's letters taken in upper case.
TEST_F(DispatcherTest, TokenOfAnAlphanumericRootUsesThatCompanysDefault) {
  dfe::InicializarBibliotecas();
  // A leaf certificate from the test CA whose CNPJ is 12ABC34501DE35, root 12ABC345, is written as
  // the default .pfx.
  const auto alfa =
      test::pki::folha(test::pki::conjunto().ca,
                       {.cn = "EMPRESA ALFA LTDA:12ABC34501DE35", .san_cnpj = "12ABC34501DE35"});
  dir.write("certificados/.pfx", test::pki::pkcs12(alfa, "minhasenha"));
  const struct {
    const char* why;
    const char* token;
    bool carrega;
  } k_cases[] = {
      {"the CNPJ itself", "12ABC34501DE35", true},
      {"another branch of the same root", "12ABC34599ZZ00", true},
      {"the root alone, in lower case", "12abc345", true},
      {"another alphanumeric root", "12ABD34501DE35", false},
      {"a numeric root", "11222333000181", false},
      {"shorter than a root", "12ABC34", false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    conf->token = c.token;
    conf->senha = "minhasenha";
    TDispatcher d(conf, resp);
    auto& ssl = d.CTe().SSL();
    // When allowed, the certificate's CNPJ is readable; otherwise opening throws and leaves
    // nothing loaded.
    if (c.carrega) {
      EXPECT_EQ(ssl.CertCNPJ(), "12ABC34501DE35");
      continue;
    }
    EXPECT_THROW(ssl.AbrirCertificado(), dfe::EDFeException);
    EXPECT_FALSE(ssl.CertificadoCarregado());
  }
}

TEST_F(DispatcherTest, EmissionTypeSelectsTheEnginesForm) {
  using dfe::TTipoEmissao;
  const struct {
    const char* why;
    const char* tipo;
    TTipoEmissao forma;
  } k_cases[] = {
      {"normal", "NORMAL", TTipoEmissao::teNormal},
      {"contingency without accent", "contingencia", TTipoEmissao::teSVCRS},
      {"contingency with accent, any case", "CONTINGÊNCIA", TTipoEmissao::teSVCRS},
      {"anything else keeps the default", "SCAN", TTipoEmissao::teNormal},
  };
  // The setting is matched regardless of case and accent: both spellings of contingency choose
  // SVCRS, and any unknown value such as "SCAN" keeps Normal; all three engines follow.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    conf->tipoEmissao = c.tipo;
    TDispatcher d(conf, resp);
    EXPECT_EQ(d.CTe().Configuracoes().Geral().FormaEmissao(), c.forma);
    EXPECT_EQ(d.MDFe().Configuracoes().Geral().FormaEmissao(), c.forma);
    EXPECT_EQ(d.NFe().Configuracoes().Geral().FormaEmissao(), c.forma);
  }
}

// VersaoCTe chooses the layout of what is built from scratch; a value it does
// not know is every command's Error, naming it.
TEST_F(DispatcherTest, VersaoCTeSetting) {
  const struct {
    const char* why;
    const char* valor;
    dfe::TVersaoCTe versao;
    const char* erro;
  } k_cases[] = {
      {"the default", "4.00", dfe::TVersaoCTe::ve400, nullptr},
      {"the previous layout", "3.00", dfe::TVersaoCTe::ve300, nullptr},
      {"unknown", "5.00", dfe::TVersaoCTe::ve400, "VersaoCTe inválida: \"5.00\" (valores aceitos: 4.00, 3.00)"},
      {"no blank tolerated", " 3.00", dfe::TVersaoCTe::ve400,
       "VersaoCTe inválida: \" 3.00\" (valores aceitos: 4.00, 3.00)"},
  };
  // An unknown version, even with a leading blank, leaves the engine at ve400 and turns every
  // command, versao included, into that Error.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    conf->versaoCTe = c.valor;
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    EXPECT_EQ(d.CTe().Configuracoes().Geral().VersaoDF(), c.versao);
    d.RunCommand("versao", {"versao"});
    if (c.erro)
      EXPECT_EQ(r->Fields(), (Fields{{"Error", c.erro}}));
    else
      EXPECT_EQ(r->Fields(), (Fields{{"Versao", "2.0.20.0"}}));
    // The cancellation and the correction letter of a loaded document (the
    // HTTP routes call them directly) refuse it too, before reading anything:
    // a 3.00 document's event would follow the setting.
    if (c.erro) {
      // Both operations receive an empty stream and must throw EConfiguracaoInvalida. The inner
      // try checks the message and rethrows, so EXPECT_THROW still sees the type.
      for (const auto& operacao : std::vector<std::function<void(std::istream&)>>{
               [&](std::istream& f) { dispatcher::CancelaCTe(d, f, "justificativa de teste"); },
               [&](std::istream& f) { dispatcher::CartaCorrecaoCTe(d, 1, f, {}); }}) {
        std::istringstream vazio;
        EXPECT_THROW(
            try { operacao(vazio); } catch (const dispatcher::EConfiguracaoInvalida& e) {
              EXPECT_STREQ(e.what(), c.erro);
              throw;
            },
            dispatcher::EConfiguracaoInvalida);
      }
    }
  }
}

// Settings that come from conf and settings the dispatcher fixes.
TEST_F(DispatcherTest, EnginesTakeTheFixedAndPerCallSettings) {
  conf->uf = "PR";
  conf->ambiente = 0;
  TDispatcher d(conf, resp);
  auto& cte = d.CTe().Configuracoes();
  EXPECT_EQ(cte.WebServices().UF(), "PR");
  // PR's state code is 41, and ambiente 0 selects production.
  EXPECT_EQ(cte.WebServices().UFCodigo(), 41);
  EXPECT_EQ(cte.WebServices().Ambiente(), dfe::TTipoAmbiente::taProducao);
  EXPECT_EQ(cte.WebServices().SSLType(), dfe::TSSLType::LT_TLSv1_2);
  // Engines get TLS 1.2, "|" as the line-break marker, OpenSSL for SSL and crypto, and layout 4.00
  // for CT-e and NF-e.
  EXPECT_EQ(cte.WebServices().QuebradeLinha(), "|");
  EXPECT_EQ(cte.Geral().SSLLib(), dfe::TSSLLib::libOpenSSL);
  EXPECT_EQ(d.CTe().SSL().SSLCryptLib(), dfe::TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(cte.Geral().VersaoDF(), dfe::TVersaoCTe::ve400);
  EXPECT_EQ(d.NFe().Configuracoes().Geral().VersaoDF(), dfe::TVersaoNFe::ve400);
  EXPECT_EQ(d.MDFe().Configuracoes().WebServices().UF(), "PR");
  // The NF-e engine's SSL object works with the NF-e namespace.
  EXPECT_EQ(d.NFe().SSL().NameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
}

} // namespace
