// Cutting UTF-8 names by whole characters.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

TEST(Utf8Cut, DropLastCharacterTakesAWholeCharacter) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"ab", "a"},
      {"a\xC3\xA9", "a"},                            // two bytes
      {"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC"},  // three bytes
      {"\xF0\x9F\x99\x82", ""},                      // four bytes
      {"\x80\x80\x80", ""},                          // continuation bytes with no lead byte
      {"a\x80", ""},                                 // a stray continuation byte goes with its lead
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    varnel::drop_last_character(text);
    EXPECT_EQ(text, c.expected) << c.text.size() << " bytes";
  }
}

}  // namespace
