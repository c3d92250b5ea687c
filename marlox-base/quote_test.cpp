/*
 * Each case gives a text together with its expected quote_controls and escape_controls forms. The
 * cases cover plain text, quotes and backslashes without controls, the C escapes, octal escapes
 * for ESC, DEL and NUL, and C1 controls escaped byte by byte.
 */
#include "marlox-base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace marlox {
namespace {

TEST(Quote, QuotesOnlyTextWithControlCharacters) {
  struct Case {
    std::string text;
    std::string quoted;
    std::string escaped;
  } cases[] = {
      {"src/a.go", "src/a.go", "src/a.go"},
      {"say \"hi\" \\ caf\xC3\xA9.go", "say \"hi\" \\ caf\xC3\xA9.go",
       "say \"hi\" \\ caf\xC3\xA9.go"},
      {"x\n::error::y.go", R"("x\n::error::y.go")", "x\\n::error::y.go"},
      {"a\tb\rc\ad\be\vf\fg", R"("a\tb\rc\ad\be\vf\fg")", R"(a\tb\rc\ad\be\vf\fg)"},
      {"\x1b[31mred\x7f", R"("\033[31mred\177")", "\\033[31mred\\177"},
      {std::string("nul\0.go", 7), R"("nul\000.go")", "nul\\000.go"},
      {"\"q\"\n\\", R"("\"q\"\n\\")", R"("q"\n\)"},
      // C1 controls (U+0085, U+009B) are escaped byte by byte; other non-ASCII stays.
      {"a\xC2\x85"
       "b\xC2\x9B\xC2\xA0",
       "\"a\\302\\205b\\302\\233\xC2\xA0\"", "a\\302\\205b\\302\\233\xC2\xA0"},
      {"\xC2", "\xC2", "\xC2"},
  };
  // The last case is a lone trailing C2 byte. It is not a C1 control, so both functions return it
  // unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(quote_controls(c.text), c.quoted) << c.text;
    EXPECT_EQ(escape_controls(c.text), c.escaped) << c.text;
  }
}

}  // namespace
}  // namespace marlox
