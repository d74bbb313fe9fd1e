/*
 * Tests the Windows-1252 and UTF-8 conversions, the UTF-8 validity check and fallback, and the two
 * accent-stripping rules of remover_acentos. Expected values are written as explicit byte escapes
 * so the checks do not depend on the encoding of the source file.
 */
#include "util/codepage.hpp"

#include <gtest/gtest.h>

using namespace util;

TEST(Codepage, Cp1252RoundTrip) {
  // Includes bytes from the range where Windows-1252 has its own characters, not just accented
  // letters, and the conversion back must give the identical bytes.
  std::string cp = "Opera\xE7\xE3o \x80 \x93x\x94";
  std::string utf8 = cp1252_to_utf8(cp);
  EXPECT_EQ(utf8, "Operação € “x”");
  EXPECT_EQ(utf8_to_cp1252(utf8), cp);
}

TEST(Codepage, ToUtf8KeepsValidUtf8AndDecodesTheRest) {
  EXPECT_EQ(to_utf8("ação"), "ação");
  // Input that is not valid UTF-8 is decoded as Windows-1252 rather than rejected.
  EXPECT_EQ(to_utf8("a\xE7\xE3o"), "ação");
  // Each of these three malformed inputs must be rejected: truncated, surrogate and overlong.
  EXPECT_FALSE(is_valid_utf8("\xC3"));          // truncated sequence
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(Codepage, UnmappableBecomesQuestionMark) { EXPECT_EQ(utf8_to_cp1252("→"), "?"); }

// The two rules differ only where the rows say so; each row is a character a
// user may type.
TEST(RemoverAcentos, EachRuleByExample) {
  // Each row gives the expected result under both rules side by side, so a row shows exactly where
  // the letras rule and the ascii rule differ.
  const struct {
    const char* why;
    const char* text;
    const char* letras; // XML values
    const char* ascii;  // JSON keys
  } k_cases[] = {
      {"lower-case letters", "S\xC3\xA3o Jos\xC3\xA9 a\xC3\xA7\xC3\xBA\xC3\xB1\xC3\xBF", "Sao Jose acuny",
       "Sao Jose acuny"},
      {"upper-case letters",
       "\xC3\x80\xC3\x85\xC3\x87\xC3\x88\xC3\x8F\xC3\x90\xC3\x91\xC3\x95\xC3\x9C\xC3\x9D", "AACEIDNOUY",
       "AACEIDNOUY"},
      {"first and last of the Latin-1 letters", "\xC3\x80\xC3\xBF", "Ay", "Ay"},
      {"O and o with stroke", "\xC3\x98\xC3\xB8", "Oo", "00"},
      {"eth is a plain o or D", "\xC3\xB0\xC3\x90", "oD", "oD"},
      {"sharp s, thorns", "\xC3\x9F\xC3\x9E\xC3\xBE", "\xC3\x9F\xC3\x9E\xC3\xBE", "Bbb"},
      {"multiplication and division signs", "\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7", "x/"},
      {"Latin-1 below the letters", "\xC2\xBA\xC2\xA0", "\xC2\xBA\xC2\xA0", "  "},
      {"beyond Latin-1 (euro sign)", "\xE2\x82\xAC 1", "\xE2\x82\xAC 1", "  1"},
      {"control characters", "a\tb\nc\rd\be\x01", "a\tb\nc\rd\be\x01", "a b\nc\rd\be "},
      {"printable ASCII kept", "~ {x}", "~ {x}", "~ {x}"},
      {"a stray Windows-1252 byte counts as its Latin-1 letter", "a\xE3o", "aao", "aao"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The same input passes through both rules, so any divergence shows up in the row's own trace.
    EXPECT_EQ(remover_acentos(c.text, SemAcentos::letras), c.letras);
    EXPECT_EQ(remover_acentos(c.text, SemAcentos::ascii), c.ascii);
  }
}
