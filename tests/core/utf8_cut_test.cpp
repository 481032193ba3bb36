// Cutting names by whole characters: UTF-8 characters in a well-formed UTF-8 name,
// bytes in a name of a single-byte encoding.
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
      // No UTF-8: a name of a single-byte encoding loses one byte.
      {"\x80\x80\x80", "\x80\x80"},
      {"a\x80", "a"},
      {"AB12\xB0", "AB12"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    varnel::drop_last_character(text, varnel::is_utf8(c.text));
    EXPECT_EQ(text, c.expected) << c.text.size() << " bytes";
  }
}

// A name's characters and the name without its last three (the cut old CAM names get):
// only a well-formed UTF-8 name counts UTF-8 characters.
TEST(Utf8Cut, CountsUtf8OnlyInAWellFormedName) {
  struct Case {
    std::string text;
    std::size_t characters;
    std::string without_last_three;
  };
  const Case cases[] = {
      {"A\xC3\x89" "12", 4, "A"},               // UTF-8 "A", E acute, "12"
      {"\xF0\x9F\x99\x82xyz", 4, "\xF0\x9F\x99\x82"},  // four bytes, one character
      {"AB12\xB0", 5, "AB"},                   // a degree sign of a single-byte encoding
      {"AB\xC3\xA9\xB0", 5, "AB"},              // a UTF-8 sequence before a stray byte
      {"\xC0\xAFxy", 4, "\xC0"},               // an overlong form
      {"\xED\xA0\x80x", 4, "\xED"},            // a surrogate
      {"\xF4\x90\x80\x80", 4, "\xF4"},         // past U+10FFFF
      {"ab\xE2\x82", 4, "a"},                  // a sequence cut off at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(varnel::characters(c.text), c.characters);
    EXPECT_EQ(varnel::first_characters(c.text, c.characters - 3), c.without_last_three);
  }
}

}  // namespace
