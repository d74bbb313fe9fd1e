/*
 * Checks the configuration objects of the CT-e, MDF-e and NF-e engines and the TDFeSSL facade. The
 * tests cover how setters normalise, clamp or fall back on bad input, how some settings depend on
 * each other, and that certificate and transport settings reach engine.SSL(). Most tests are
 * tables run under SCOPED_TRACE with a fresh engine per row, so no setting carries over between
 * rows.
 */
#include "dfe/cte/cte_engine.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/uf.hpp"

#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Only an exact upper-case code from the table is stored; "pr", "XX" and an empty string leave the
// engine at SP with code 35.
TEST(Configuracoes, UFAcceptsOnlyTheTableCodes) {
  const struct {
    const char* why;
    const char* uf;
    const char* stored;
    int codigo;
  } k_cases[] = {
      {"a listed state", "PR", "PR", 41},
      {"the last listed state", "TO", "TO", 17},
      {"lower case is not a code", "pr", "SP", 35},
      {"unknown letters", "XX", "SP", 35},
      {"empty", "", "SP", 35},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    cte::TCTeEngine engine;
    auto& ws = engine.Configuracoes().WebServices();
    ws.SetUF(c.uf);
    EXPECT_EQ(ws.UF(), c.stored);
    EXPECT_EQ(ws.UFCodigo(), c.codigo);
  }
}

// CodigoUF and SiglaUF are inverse lookups; a lower-case code maps to 0 and an unknown number to
// an empty string.
TEST(Configuracoes, UFTableBothWays) {
  const struct {
    const char* uf;
    int codigo;
  } k_cases[] = {{"AC", 12}, {"AP", 16}, {"DF", 53}, {"MS", 50}, {"MT", 51},
                 {"RO", 11}, {"RR", 14}, {"SE", 28}, {"SP", 35}, {"TO", 17}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.uf);
    EXPECT_EQ(CodigoUF(c.uf), c.codigo);
    EXPECT_EQ(SiglaUF(c.codigo), c.uf);
  }
  EXPECT_EQ(CodigoUF("sp"), 0);
  EXPECT_EQ(SiglaUF(99), "");
}

// Attempts below 1 read back as 5, and intervals below 1000 read back as 1000; for example 0 and
// 200 give 5 and 1000, while 1 and 1000 are kept.
TEST(Configuracoes, PollingSettingsHaveFloors) {
  const struct {
    const char* why;
    int tentativas;
    int tentativasLidas;
    unsigned intervalo;
    unsigned intervaloLido;
  } k_cases[] = {
      {"zero attempts and a short pause", 0, 5, 200, 1000},
      {"negative attempts", -3, 5, 999, 1000},
      {"values above the floors are kept", 1, 1, 1000, 1000},
      {"large values", 12, 12, 4500, 4500},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    mdfe::TMDFeEngine engine;
    auto& ws = engine.Configuracoes().WebServices();
    ws.SetTentativas(c.tentativas);
    ws.SetIntervaloTentativas(c.intervalo);
    EXPECT_EQ(ws.Tentativas(), c.tentativasLidas);
    EXPECT_EQ(ws.IntervaloTentativas(), c.intervaloLido);
  }
}

// A template without any %...% placeholder, including an empty one, is replaced by the default;
// "abc" reads back as padrao, while "%MSG%" alone is kept.
TEST(Configuracoes, FormatoAlertaFallsBackToTheDefault) {
  const std::string padrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  const struct {
    const char* why;
    const char* value;
    std::string read;
  } k_cases[] = {
      {"no placeholder", "abc", padrao},
      {"empty", "", padrao},
      {"one placeholder is enough", "%MSG%", "%MSG%"},
      {"a custom template", "[%TAG%] %MSG%", "[%TAG%] %MSG%"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    nfe::TNFeEngine engine;
    engine.Configuracoes().Geral().SetFormatoAlerta(c.value);
    EXPECT_EQ(engine.Configuracoes().Geral().FormatoAlerta(), c.read);
  }
}

// Spaces and tabs are removed and letters upper-cased, and the same value is visible through the
// SSL facade.
TEST(Configuracoes, NumeroSerieIsStoredWithoutBlanksUpperCased) {
  cte::TCTeEngine engine;
  engine.Configuracoes().Certificados().SetNumeroSerie("  1a 2b\t3c 4d ");
  EXPECT_EQ(engine.Configuracoes().Certificados().NumeroSerie(), "1A2B3C4D");
  EXPECT_EQ(engine.SSL().NumeroSerie(), "1A2B3C4D");
}

TEST(Configuracoes, SenhaIsHeldObscuredAndReadBack) {
  cte::TCTeEngine engine;
  auto& cert = engine.Configuracoes().Certificados();
  // Letters never equal a key byte (the key is digits), so every byte is obscured.
  const std::string senha = "segredo-Ção";
  cert.SetSenha(senha);
  EXPECT_EQ(cert.Senha(), senha);
  EXPECT_EQ(engine.SSL().Senha(), senha);

  // TSenhaOculta keeps a same-length obscured copy and returns the clear text through Get.
  TSenhaOculta oculta;
  EXPECT_TRUE(oculta.Set(senha));
  EXPECT_EQ(oculta.Get(), senha);
  ASSERT_EQ(oculta.Oculta().size(), senha.size());
  for (std::size_t i = 0; i < senha.size(); ++i)
    EXPECT_NE(oculta.Oculta()[i], senha[i]) << i;
  const std::string antes = oculta.Oculta();
  // Set reports whether the value changed, so repeating the same password returns false and leaves
  // the obscured bytes as they were.
  EXPECT_FALSE(oculta.Set(senha)) << "the same password changes nothing";
  EXPECT_EQ(oculta.Oculta(), antes);
  // Clearing the password counts as a change, and Get then returns an empty string.
  EXPECT_TRUE(oculta.Set(""));
  EXPECT_EQ(oculta.Get(), "");
}

// Enabling the day enables the month, and disabling the month disables the day; enabling the month
// again does not bring the day back.
TEST(Configuracoes, MonthAndDaySeparationAreCoupled) {
  cte::TCTeEngine engine;
  auto& arq = engine.Configuracoes().Arquivos();
  arq.SetSepararPorDia(true);
  EXPECT_TRUE(arq.SepararPorMes());
  arq.SetSepararPorMes(false);
  EXPECT_FALSE(arq.SepararPorDia());
  arq.SetSepararPorMes(true);
  EXPECT_FALSE(arq.SepararPorDia()) << "the month alone does not add the day";
}

// A named library sets all three providers; changing a single provider recomputes SSLLib from the
// table of rows, giving libCustom while no row matches and libWinCrypt once crypt, HTTP and
// signing match that row.
TEST(Configuracoes, SSLLibSetsTheProvidersAndIsRecomputedFromThem) {
  using C = TSSLCryptLib;
  using H = TSSLHttpLib;
  using X = TSSLXmlSignLib;
  cte::TCTeEngine engine;
  auto& geral = engine.Configuracoes().Geral();
  geral.SetSSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(geral.SSLLib(), TSSLLib::libOpenSSL);
  EXPECT_EQ(engine.SSL().SSLCryptLib(), C::cryOpenSSL);
  EXPECT_EQ(engine.SSL().SSLHttpLib(), H::httpOpenSSL);
  EXPECT_EQ(engine.SSL().SSLXmlSignLib(), X::xsLibXml2);

  geral.SetSSLCryptLib(C::cryWinCrypt);
  EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom) << "no row matches";
  geral.SetSSLHttpLib(H::httpWinHttp);
  EXPECT_EQ(geral.SSLLib(), TSSLLib::libWinCrypt) << "the three now match a row";

  geral.SetSSLLib(TSSLLib::libCustom);
  EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
  EXPECT_EQ(engine.SSL().SSLCryptLib(), C::cryWinCrypt) << "libCustom leaves the providers";
}

// The fresh MDF-e engine starts at a 5000 timeout; every transport value set on WebServices is
// then read back unchanged from engine.SSL(), whose namespace is the MDF-e one.
TEST(Configuracoes, TransportSettingsAreForwardedToTheFacade) {
  mdfe::TMDFeEngine engine;
  auto& ws = engine.Configuracoes().WebServices();
  EXPECT_EQ(engine.SSL().TimeOut(), 5000);
  ws.SetProxyHost("proxy");
  ws.SetProxyPort("3128");
  ws.SetProxyUser("u");
  ws.SetProxyPass("p");
  ws.SetTimeOut(9000);
  ws.SetTimeOutPorThread(true);
  ws.SetSSLType(TSSLType::LT_TLSv1_2);
  const TDFeSSL& ssl = engine.SSL();
  EXPECT_EQ(ssl.ProxyHost() + ssl.ProxyPort() + ssl.ProxyUser() + ssl.ProxyPass(), "proxy3128up");
  EXPECT_EQ(ssl.TimeOut(), 9000);
  EXPECT_TRUE(ssl.TimeOutPorThread());
  EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
  EXPECT_EQ(ssl.NameSpaceURI(), "http://www.portalfiscal.inf.br/mdfe");
}

// Setting one certificate source clears the sources it conflicts with: the file clears data and
// serial but keeps the URL, data clears file and URL, the URL clears the serial but keeps the
// file, and the serial clears file and URL and is upper-cased; a blank value clears nothing and is
// stored empty.
TEST(CertificateFacade, KeepsOneCertificateSourceAtATime) {
  // Steps: A ArquivoPFX, D DadosPFX, U URLPFX, N NumeroSerie.
  const struct {
    const char* why;
    std::vector<std::pair<char, const char*>> steps;
    const char* arquivo;
    const char* dados;
    const char* url;
    const char* serie;
  } k_cases[] = {
      {"file clears the serial", {{'N', "99"}, {'A', "a"}}, "a", "", "", ""},
      {"file clears the data", {{'D', "d"}, {'A', "a"}}, "a", "", "", ""},
      {"file keeps the URL", {{'U', "u"}, {'A', "a"}}, "a", "", "u", ""},
      {"data clears file and URL", {{'A', "a"}, {'U', "u"}, {'D', "d"}}, "", "d", "", ""},
      {"URL clears the serial", {{'A', "a"}, {'N', "9"}, {'U', "u"}}, "", "", "u", ""},
      {"URL keeps the file", {{'A', "a"}, {'U', "u"}}, "a", "", "u", ""},
      {"serial clears file and URL", {{'A', "a"}, {'U', "u"}, {'N', "ab"}}, "", "", "", "AB"},
      {"an empty source clears nothing", {{'A', "a"}, {'U', "u"}, {'N', " "}}, "a", "", "u", ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    TDFeSSL ssl;
    for (const auto& [campo, valor] : c.steps) {
      switch (campo) {
      case 'A':
        ssl.SetArquivoPFX(valor);
        break;
      case 'D':
        ssl.SetDadosPFX(valor);
        break;
      case 'U':
        ssl.SetURLPFX(valor);
        break;
      // Any other letter, here 'N', sets the serial number.
      default:
        ssl.SetNumeroSerie(valor);
      }
    }
    EXPECT_EQ(ssl.ArquivoPFX(), c.arquivo);
    EXPECT_EQ(ssl.DadosPFX(), c.dados);
    EXPECT_EQ(ssl.URLPFX(), c.url);
    EXPECT_EQ(ssl.NumeroSerie(), c.serie);
  }
}

// Folders are trimmed and given a trailing '/'; a document folder that was never set reads empty,
// while PathSalvar, PathSchemas and IniServicos default to places under PastaPrograma, and
// PathSalvar returns to its default when set empty.
TEST(Configuracoes, FoldersAreTrimmedWithTrailingSeparatorAndDefaultLazily) {
  cte::TCTeEngine engine;
  auto& arq = engine.Configuracoes().Arquivos();
  arq.SetPathCTe("  /dados/xml ");
  EXPECT_EQ(arq.PathCTe(), "/dados/xml/");
  arq.SetPathEvento("/dados/eventos/");
  EXPECT_EQ(arq.PathEvento(), "/dados/eventos/");
  EXPECT_EQ(arq.PathInu(), "") << "an empty document folder stays empty";

  const std::string programa = PastaPrograma();
  ASSERT_TRUE(programa.ends_with("/"));
  EXPECT_EQ(arq.PathSalvar(), programa + "Docs/");
  EXPECT_EQ(arq.PathSchemas(), programa + "Schemas/");
  EXPECT_EQ(arq.IniServicos(), programa + "CTeServicos.ini");
  arq.SetPathSalvar("");
  EXPECT_EQ(arq.PathSalvar(), programa + "Docs/");
}

// NomeModeloDFe follows the configured model, for example moCTeOS gives "CTeOS" with code 67.
TEST(Engines, ModelNamesFollowTheConfiguredModel) {
  cte::TCTeEngine cte;
  EXPECT_EQ(cte.NomeModeloDFe(), "CTe");
  cte.Configuracoes().Geral().SetModeloDF(TModeloCTe::moCTeOS);
  EXPECT_EQ(cte.NomeModeloDFe(), "CTeOS");
  EXPECT_EQ(cte.Configuracoes().Geral().ModeloDFCodigo(), 67);
  cte.Configuracoes().Geral().SetModeloDF(TModeloCTe::moGTVe);
  EXPECT_EQ(cte.NomeModeloDFe(), "GTVe");

  nfe::TNFeEngine nfe;
  EXPECT_EQ(nfe.NomeModeloDFe(), "NFe");
  nfe.Configuracoes().Geral().SetModeloDF(TModeloNFe::moNFCe);
  EXPECT_EQ(nfe.NomeModeloDFe(), "NFCe");
  EXPECT_EQ(nfe.Configuracoes().WebServices().NomeRecurso(), "NFeServicos");

  mdfe::TMDFeEngine mdfe;
  EXPECT_EQ(mdfe.NomeModeloDFe(), "MDFe");
  EXPECT_EQ(mdfe.Configuracoes().SecaoConfiguracao(), "MDFe");
}

} // namespace
