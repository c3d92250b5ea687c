/*
 * Table-checks trim with different character sets, and checks hex zero padding, truncation to the
 * requested digits, and byte order.
 */
#include "marlox-base/text.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

TEST(Text, TrimRemovesOnlyTheNamedCharactersAtTheEnds) {
  struct Case {
    std::string_view text, characters, trimmed;
  } cases[] = {
      {" \ta b\t ", " \t", "a b"},
      {"\r value \r", " \t", "\r value \r"},
      {"\r value \r", " \t\r", "value"},
      {" \t ", " \t", ""},
      {"", " ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text, c.characters), c.trimmed) << c.text;
}

TEST(Text, HexDigitsAreLowerCaseAndMostSignificantFirst) {
  std::string out;
  append_hex(out, 0x2a, 4);
  append_hex(out, 0xfedcba9876543210, 16);
  // One digit of 0x1f keeps only the low nibble, "f".
  append_hex(out, 0x1f, 1);
  EXPECT_EQ(out, "002afedcba9876543210f");
  EXPECT_EQ(hex(std::string_view("\x00\x01\xab\xff", 4)), "0001abff");
  EXPECT_EQ(hex(""), "");
}

}  // namespace
}  // namespace marlox
