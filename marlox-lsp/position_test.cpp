#include "marlox-lsp/position.h"

#include <gtest/gtest.h>

namespace marlox::lsp {
namespace {

// "é" is 2 bytes and 1 UTF-16 unit; "😀" is 4 bytes and 2 UTF-16 units.
constexpr std::string_view kText = "ab\n\xc3\xa9x\xf0\x9f\x98\x80y\r\nlast";

TEST(LineIndex, ConvertsBetweenBytesAndEachEncoding) {
  const LineIndex lines(kText);
  ASSERT_EQ(lines.line_count(), 3u);
  struct Case {
    Encoding encoding;
    std::uint32_t character;  // of "y" on line 1
  };
  for (const Case& c :
       {Case{Encoding::Utf8, 7}, Case{Encoding::Utf16, 4}, Case{Encoding::Utf32, 3}}) {
    const std::size_t y = kText.find('y');
    EXPECT_EQ(lines.offset(kText, {1, c.character}, c.encoding), y);
    EXPECT_EQ(lines.position(kText, y, c.encoding), (Position{1, c.character}));
  }
}

TEST(LineIndex, ClampsAndNeverSplitsACharacter) {
  const LineIndex lines(kText);
  const std::size_t emoji = kText.find('\xf0');
  // Inside the surrogate pair: the character's start.
  EXPECT_EQ(lines.offset(kText, {1, 3}, Encoding::Utf16), emoji);
  EXPECT_EQ(lines.position(kText, emoji + 2, Encoding::Utf16), (Position{1, 2}));
  // Past the end of the line: before its "\r\n".
  EXPECT_EQ(lines.offset(kText, {1, 99}, Encoding::Utf16), kText.find('\r'));
  // Past the last line: the end of the text.
  EXPECT_EQ(lines.offset(kText, {9, 0}, Encoding::Utf16), kText.size());
  EXPECT_EQ(lines.line_text(kText, 2), "last");
}

TEST(Negotiate, PrefersUtf8ThenUtf32ElseUtf16) {
  EXPECT_EQ(negotiate({}), Encoding::Utf16);
  EXPECT_EQ(negotiate({"utf-16", "utf-8"}), Encoding::Utf8);
  EXPECT_EQ(negotiate({"utf-32", "utf-16"}), Encoding::Utf32);
  EXPECT_EQ(negotiate({"latin-1"}), Encoding::Utf16);
}

}  // namespace
}  // namespace marlox::lsp
