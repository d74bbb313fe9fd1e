#include "util/codepage.hpp"

#include <gtest/gtest.h>

using namespace util;

TEST(Codepage, Cp1252RoundTrip) {
  std::string cp = "Opera\xE7\xE3o \x80 \x93x\x94";
  std::string utf8 = cp1252_to_utf8(cp);
  EXPECT_EQ(utf8, "Operação € “x”");
  EXPECT_EQ(utf8_to_cp1252(utf8), cp);
}

TEST(Codepage, ToUtf8KeepsValidUtf8AndDecodesTheRest) {
  EXPECT_EQ(to_utf8("ação"), "ação");
  EXPECT_EQ(to_utf8("a\xE7\xE3o"), "ação");
  EXPECT_FALSE(is_valid_utf8("\xC3"));          // truncated sequence
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(Codepage, UnmappableBecomesQuestionMark) { EXPECT_EQ(utf8_to_cp1252("→"), "?"); }
