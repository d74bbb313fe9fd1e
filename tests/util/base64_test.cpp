/*
 * Checks base64_encode and base64_decode against the RFC 4648 vectors in both directions,
 * including padding for one and two leftover bytes.
 */
#include "util/base64.hpp"

#include <gtest/gtest.h>

using namespace util;

TEST(Base64, Rfc4648Vectors) {
  const struct { const char* plain; const char* encoded; } k_cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(base64_encode(c.plain), c.encoded);
    EXPECT_EQ(base64_decode(c.encoded), c.plain);
  }
}

TEST(Base64, DecodeSkipsLineBreaksAndRejectsGarbage) {
  EXPECT_EQ(base64_decode("Zm9v\r\nYmFy"), "foobar");
  // CR and LF are skipped while decoding, but any other character outside the alphabet throws
  // std::invalid_argument.
  EXPECT_THROW(base64_decode("Zm9v*"), std::invalid_argument);
}
