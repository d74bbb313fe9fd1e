/*
 * Tests the text helpers: case-insensitive comparison that also folds Latin-1 letters, integer
 * parsing with an optional hex prefix and surrounding blanks, and splitting that keeps empty
 * fields.
 */
#include "util/text.hpp"

#include <gtest/gtest.h>

using namespace util;

TEST(Text, FoldCaseCoversLatin1Letters) {
  EXPECT_TRUE(iequals("Contingência", "CONTINGÊNCIA"));
  EXPECT_TRUE(iequals("normal", "Normal"));
  // Folding changes only case; an accented letter never equals its plain form.
  EXPECT_FALSE(iequals("Contingencia", "Contingência"));
  EXPECT_EQ(fold_case("×"), "×"); // the multiplication sign has no lower case
}

TEST(Text, ParseInt) {
  const struct { const char* why; const char* text; bool ok; long long value; } k_cases[] = {
      {"decimal", "12", true, 12},
      {"hexadecimal with 0x", "0x1F", true, 31},
      {"upper-case prefix", "0X10", true, 16},
      {"negative", "-3", true, -3},
      {"blanks around", " 7 ", true, 7},
      {"letters", "abc", false, 0},
      {"trailing garbage", "1a", false, 0},
      {"empty", "", false, 0},
      {"bare prefix", "0x", false, 0},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    long long v = 0;
    // Any character left after the number, or a prefix with no digits, makes parsing fail.
    EXPECT_EQ(parse_int(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(Text, SplitKeepsEmptyParts) {
  EXPECT_EQ(split("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
  // Empty input gives one empty part, not an empty list.
  EXPECT_EQ(split("", '|'), (std::vector<std::string>{""}));
}
