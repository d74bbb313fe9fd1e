#include "util/datetime.hpp"

#include <gtest/gtest.h>

using namespace util;

TEST(DateTime, FormatBrazilian) {
  const struct { const char* why; DateTimeParts parts; const char* text; } k_cases[] = {
      {"date and time", {2024, 12, 14, 15, 38, 2, 0}, "14/12/2024 15:38:02"},
      {"midnight prints the date alone", {2024, 1, 5, 0, 0, 0, 0}, "05/01/2024"},
      {"the zero of the scale", {1899, 12, 30, 0, 0, 0, 0}, "30/12/1899"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(format_br_datetime(EncodeDateTime(c.parts)), c.text);
  }
  EXPECT_EQ(format_br_datetime(0), "30/12/1899");
}

TEST(DateTime, KnownSerialNumbers) {
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 0, 0, 0, 0}), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
  DateTimeParts p = DecodeDateTime(EncodeDateTime({2023, 2, 28, 23, 59, 59, 0}));
  EXPECT_EQ(p.day, 28);
  EXPECT_EQ(p.second, 59);
}
