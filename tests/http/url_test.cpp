/*
 * Checks the URL helpers. DecodeUrlComponent turns escapes and '+' into bytes. ParseQueryString
 * splits a query into ordered name-value pairs before decoding each one. SplitTarget separates
 * path from query at the first '?' and decodes the path.
 */
#include "http/url.hpp"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(Url, DecodesEscapesAndPlus) {
  const struct {
    const char* why;
    const char* in;
    const char* out;
  } k_cases[] = {
      {"plus is a blank", "a+b", "a b"},
      {"escape of a byte", "%41%2fB", "A/B"},
      {"escaped plus stays a plus", "%2B", "+"},
      {"escape for byte 0 is dropped", "a%00b", "ab"},
      {"invalid escape is dropped with its two characters", "a%zzb", "ab"},
      {"truncated escape at the end is dropped", "ab%4", "ab"},
      {"lone percent at the end is dropped", "ab%", "ab"},
      {"a Latin-1 byte is read as Windows-1252", "a%E3o", "a\xC3\xA3o"},
      {"UTF-8 escapes stay UTF-8", "a%C3%A7o", "a\xC3\xA7o"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecodeUrlComponent(c.in), c.out);
  }
}

TEST(Url, QueryKeepsOrderAndSplitsBeforeDecoding) {
  // "%26%3D" survives the split as text and becomes "&=" only after decoding. The empty piece
  // between "&&" is skipped, and "=v" keeps an empty name.
  const auto params = ParseQueryString("b=2&a=1&&x&c=%26%3D+z&=v");
  const TNameValueList expected = {{"b", "2"}, {"a", "1"}, {"x", ""}, {"c", "&= z"}, {"", "v"}};
  EXPECT_EQ(params, expected);
}

TEST(Url, TargetSplitsAtFirstQuestionMark) {
  std::string path;
  TNameValueList query;
  // Only the first '?' splits the target, so the second one stays inside the value "1?2".
  SplitTarget("/consulta%20cte?chave=1?2", path, query);
  EXPECT_EQ(path, "/consulta cte");
  EXPECT_EQ(query, (TNameValueList{{"chave", "1?2"}}));

  SplitTarget("*", path, query);
  EXPECT_EQ(path, "*");
  EXPECT_TRUE(query.empty());

  // '+' in the path also decodes to a blank.
  SplitTarget("/xml/a+b.xml", path, query);
  EXPECT_EQ(path, "/xml/a b.xml");
}

} // namespace
} // namespace http
