/*
 * Table-driven tests of validity and lossy conversion against replacement of maximal subparts, of
 * the white-space set with near misses, and of trimming from either end.
 */
#include "marlox-base/utf8.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Builds count copies of the encoded replacement character for expected outputs.
std::string replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(kReplacement);
  return out;
}

TEST(Utf8, ValidityAndLossyConversionReplaceMaximalSubparts) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\xF0\x80\x80", false, replacements(3)},        // F0 needs 90..BF next
      {"\xE1\x80"
       "a",
       false, replacements(1) + "a"},                // truncated, then a letter
      {"\xC0\xAF", false, replacements(2)},          // overlong lead bytes
      {"\xED\xA0\x80", false, replacements(3)},      // surrogate
      {"\xF4\x90\x80\x80", false, replacements(4)},  // above U+10FFFF
      {"\xF5", false, replacements(1)},
      {"a\x80"
       "b",
       false, "a" + replacements(1) + "b"},      // lone continuation
      {"\xF0\x9F\x98", false, replacements(1)},  // truncated at the end
      {"\xE2\x82\xAC\xE2", false, "\xE2\x82\xAC" + replacements(1)},
      // Runs of ASCII between other characters, as in a path.
      {"src/\xC3\xA4/x\xFF.go", false, "src/\xC3\xA4/x" + replacements(1) + ".go"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
  }
}

TEST(Utf8, WhiteSpaceIsTheUnicodeSet) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
  }
  // Code points just outside the listed ranges, plus a few characters that are not in the set.
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x200B, 0x180E, 0xFEFF, 0x2060}) {
    EXPECT_FALSE(is_unicode_whitespace(c)) << static_cast<unsigned>(c);
  }
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  // Leading U+3000, space and tab, then trailing U+00A0, newline and U+2028, around "a b".
  const std::string_view text = "\xE3\x80\x80 \t a b\xC2\xA0\n\xE2\x80\xA8";  // U+3000 ... U+2028
  EXPECT_EQ(trim_unicode_whitespace(text), "a b");
  EXPECT_EQ(trim_unicode_whitespace_start(text), "a b\xC2\xA0\n\xE2\x80\xA8");
  EXPECT_EQ(trim_unicode_whitespace_end(text), "\xE3\x80\x80 \t a b");
  EXPECT_EQ(trim_unicode_whitespace(" \n "), "");
  EXPECT_EQ(trim_unicode_whitespace("\xC3\xA4"), "\xC3\xA4");  // ends in a continuation byte
}

}  // namespace
}  // namespace marlox
