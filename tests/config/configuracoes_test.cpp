/*
 * Checks TConfiguracoes, which reads the program's settings from an INI file into getters with
 * defaults, and IniValues, the parser beneath it, which follows the Windows profile rules. Most
 * values are read once, when the object is made, but the emission type and the log-to-file flag
 * are read from the file at every call. settings_of writes Config.ini into a temporary folder and
 * builds the settings with a fixed log path and debug off.
 */
#include "config/configuracoes.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

using config::TConfiguracoes;

namespace {

TConfiguracoes settings_of(const test::TempDir& dir, const std::string& ini_text) {
  return TConfiguracoes(dir.write("Config.ini", ini_text), "./sefaz.log", TConfiguracoes::Debug::no);
}

} // namespace

TEST(Configuracoes, MissingFileGivesEveryDefault) {
  test::TempDir dir;
  // A missing file is no error: every getter gives its default, while the log path and debug flag
  // come from the constructor and the log path can be changed afterwards.
  TConfiguracoes c(dir.path() / "nao-existe.ini", "./x.log", TConfiguracoes::Debug::yes);
  EXPECT_EQ(c.GetVersaoProtocolo(), 0);
  EXPECT_EQ(c.GetNumeroSerieCertificado(), "");
  EXPECT_EQ(c.GetSenhaCertificado(), "");
  EXPECT_EQ(c.GetAmbiente(), 1);
  EXPECT_EQ(c.GetTipoEmissao(), "Normal");
  EXPECT_EQ(c.GetTokenEmissor(), "");
  EXPECT_EQ(c.GetUrlApi(), "https://api.sefazmonitor.com.br/v1/");
  EXPECT_EQ(c.GetUF(), "");
  EXPECT_EQ(c.GetModoEnvioMDFe(), "Sincrono");
  EXPECT_EQ(c.GetVersaoCTe(), "4.00");
  EXPECT_FALSE(c.GetGravarEmArquivo());
  EXPECT_TRUE(c.GetDebug());
  EXPECT_EQ(c.GetArquivoLog(), "./x.log");
  c.SetArquivoLog("outro.log");
  EXPECT_EQ(c.GetArquivoLog(), "outro.log");
}

TEST(Configuracoes, ReadsEveryKeyWithoutRegardToCase) {
  test::TempDir dir;
  // Section and key names match without regard to case, Ambiente is written in hexadecimal, and
  // the log flag key appears as gravaremaquivo.
  TConfiguracoes c = settings_of(dir, "; comment line\n"
                                      "[certificado]\nnumserie = AB12\nSENHA=s3nh@\n"
                                      "[DADOS]\nTokenCliente=0001\nurl_api=http://x/v1/\n"
                                      "[WebService]\nAmbiente=0x0\nuf=PR\nTipoEmissao=contingencia\n"
                                      "VersaoProtocolo=2\nmodoenviomdfe=Lote\nversaocte=3.00\n"
                                      "[Log]\ngravaremaquivo=1\n");
  EXPECT_EQ(c.GetNumeroSerieCertificado(), "AB12");
  EXPECT_EQ(c.GetSenhaCertificado(), "s3nh@");
  EXPECT_EQ(c.GetTokenEmissor(), "0001");
  EXPECT_EQ(c.GetUrlApi(), "http://x/v1/");
  EXPECT_EQ(c.GetAmbiente(), 0);
  EXPECT_EQ(c.GetUF(), "PR");
  EXPECT_EQ(c.GetTipoEmissao(), "contingencia");
  EXPECT_EQ(c.GetModoEnvioMDFe(), "Lote");
  EXPECT_EQ(c.GetVersaoCTe(), "3.00");
  EXPECT_EQ(c.GetVersaoProtocolo(), 0);  // never read from the file
  EXPECT_TRUE(c.GetGravarEmArquivo());
}

// Each value is written to both Ambiente and GravarEmAquivo. Ambiente keeps only 0 or 1 and falls
// back to 1 otherwise, so 256 and -1 give 1, while the log flag is on only for 1, decimal or
// hexadecimal. Blanks around a number are allowed, but trailing text is not.
TEST(Configuracoes, IntegerValues) {
  const struct {
    const char* why;
    const char* value;
    int ambiente;
    bool gravar;
  } k_cases[] = {
      {"decimal", "1", 1, true},
      {"hexadecimal", "0x1", 1, true},
      {"zero is production", "0", 0, false},
      {"blanks around the number", "  0  ", 0, false},
      {"not a number reads as the default", "abc", 1, false},
      {"empty reads as the default", "", 1, false},
      {"trailing text is not a number", "0abc", 1, false},
      {"only 1 turns logging to a file on", "2", 1, false},
      {"other numbers never mean production", "256", 1, false},
      {"negative numbers neither", "-1", 1, false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir dir;
    TConfiguracoes s = settings_of(dir, std::string("[WebService]\nAmbiente=") + c.value +
                                            "\n[Log]\nGravarEmAquivo=" + c.value + "\n");
    EXPECT_EQ(s.GetAmbiente(), c.ambiente);
    EXPECT_EQ(s.GetGravarEmArquivo(), c.gravar);
  }
}

// Rewriting the file under a live object changes the emission type and the log flag at once, while
// UF keeps the value read at creation.
TEST(Configuracoes, EmissionTypeAndLogFlagAreReadAtEveryCall) {
  test::TempDir dir;
  TConfiguracoes c = settings_of(dir, "[WebService]\nUF=SP\n");
  EXPECT_EQ(c.GetTipoEmissao(), "Normal");
  EXPECT_FALSE(c.GetGravarEmArquivo());
  dir.write("Config.ini", "[WebService]\nUF=RS\nTipoEmissao=Contingência\n[Log]\nGravarEmAquivo=1\n");
  EXPECT_EQ(c.GetTipoEmissao(), "Contingência");
  EXPECT_TRUE(c.GetGravarEmArquivo());
  EXPECT_EQ(c.GetUF(), "SP");  // read once, at creation
}

// The file may be Windows-1252 or UTF-8, with or without a byte-order mark and with CR LF line
// ends, and every case must yield the same UTF-8 text. Indented lines are read as keys of their
// own, not as continuations.
TEST(Configuracoes, FileEncodings) {
  const struct {
    const char* why;
    std::string text;
  } k_cases[] = {
      {"Windows-1252", "[Certificado]\nSenha=A\xe7\xe3o\n[Dados]\nTokenCliente=Jos\xe9\n"},
      {"UTF-8", "[Certificado]\nSenha=Ação\n[Dados]\nTokenCliente=José\n"},
      {"UTF-8 with byte-order mark", "\xef\xbb\xbf[Certificado]\nSenha=Ação\n[Dados]\nTokenCliente=José\n"},
      {"Windows line ends", "[Certificado]\r\nSenha=Ação\r\n[Dados]\r\nTokenCliente=José\r\n"},
      {"indented lines are keys of their own",
       "  [Certificado]\n  NumSerie=1\n\tSenha=Ação\n[Dados]\n   TokenCliente=José\n"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    test::TempDir dir;
    TConfiguracoes s = settings_of(dir, c.text);
    EXPECT_EQ(s.GetSenhaCertificado(), "Ação");
    EXPECT_EQ(s.GetTokenEmissor(), "José");
  }
}

// Under these rules the first occurrence of a key wins, section names ignore case and a section
// may be reopened later. A matching pair of double or single quotes is removed while a lone quote
// stays, a missing section gives the default, and ReadInteger gives the default for text that is
// not a number.
TEST(IniValues, WindowsProfileRules) {
  auto ini = config::IniValues::parse("[A]\nk=first\nk=second\nq=\"quoted\"\nh='x'\n"
                                      "m=\"half\n[a]\nother=1\n[B]\nk=b\n");
  EXPECT_EQ(ini.ReadString("a", "K", "d"), "first");    // first occurrence wins
  EXPECT_EQ(ini.ReadString("A", "q", "d"), "quoted");   // a matching pair of quotes goes
  EXPECT_EQ(ini.ReadString("A", "h", "d"), "x");
  EXPECT_EQ(ini.ReadString("A", "m", "d"), "\"half");   // a lone quote stays
  EXPECT_EQ(ini.ReadString("A", "other", "d"), "1");    // a section may come back
  EXPECT_EQ(ini.ReadString("B", "k", "d"), "b");
  EXPECT_EQ(ini.ReadString("C", "k", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
}
