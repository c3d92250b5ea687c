/*
 * Tests the naming helpers on literal strings and on a parsed Go file. They cover white-space
 * removal across single- and multi-byte characters, and quote stripping on matched, mismatched and
 * too-short input. They also check that node_text gives nothing for invalid UTF-8 or for a node
 * past the end of the text.
 */
#include "marlox-core/naming.h"

#include <gtest/gtest.h>

#include "marlox-lang-go/go_testing.h"

namespace marlox {
namespace {

TEST(Naming, CompactRemovesEveryUnicodeWhiteSpace) {
  EXPECT_EQ(compact(" pkg .\n\tFunc\xE3\x80\x80(x) "), "pkg.Func(x)");
  EXPECT_EQ(compact("\xC3\xA4 b"),
            "\xC3\xA4"
            "b");
  EXPECT_EQ(compact(""), "");
}

TEST(Naming, StripQuotesRemovesOneMatchingPair) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" \"OnSave\" ", "OnSave"},
      {"'x'", "x"},
      {R"(""a"")", R"("a")"},
      {"\"", "\""},
      {"'x\"", "'x\""},
      {"plain", "plain"},
      {"''", ""},
  };
  // "\"" is too short to strip, and "'x\"" keeps its quotes because its two ends differ.
  for (const auto& [text, expected] : cases) EXPECT_EQ(strip_quotes(text), expected) << text;
}

TEST(Naming, NodeTextIsAbsentForInvalidUtf8) {
  // The first string literal holds a byte that cannot occur in UTF-8; the second reads cleanly.
  const std::string source = "package p\n\nvar x = \"\xFF\"\nvar y = \"ok\"\n";
  const auto tree = go::testing::parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSNode bad = go::testing::find_kind(root, "interpreted_string_literal");
  ASSERT_FALSE(ts_node_is_null(bad));
  EXPECT_EQ(node_text(bad, source), std::nullopt);
  // Five bytes end before the root's end byte, so the range check refuses it.
  EXPECT_EQ(node_text(root, source.substr(0, 5)), std::nullopt);  // beyond the given text
  const TSNode package = go::testing::find_kind(root, "package_clause");
  EXPECT_EQ(node_text(package, source), "package p");
}

}  // namespace
}  // namespace marlox
