// Well-formed UTF-8 is told apart from binary bytes, and ill-formed sequences
// become U+FFFD, so text cells never carry bytes an XML reader refuses.
#include <gtest/gtest.h>

#include "platform/TextUtil.h"

TEST(Utf8Validity, WellFormedAndIllFormedSequences) {
  struct Case { std::string text; bool valid; std::string sanitized; };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xE2\x82", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // cut short
      {std::string("GIF89a\x01\x00\x80", 9), false, std::string("GIF89a\x01\x00\xEF\xBF\xBD", 11)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(qv::SanitizeUtf8(c.text), c.sanitized) << c.text;
    EXPECT_TRUE(qv::IsValidUtf8(qv::SanitizeUtf8(c.text))) << c.text;
  }
}
