#include "marlox-core/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "marlox-lang-go/go.h"

namespace marlox {
namespace {

TEST(ParseBudget, GrowsWithTheText) {
  EXPECT_EQ(parse_budget(0), std::chrono::seconds(5));
  EXPECT_EQ(parse_budget((1u << 20) - 1), std::chrono::seconds(5));
  EXPECT_EQ(parse_budget(100u << 20), std::chrono::seconds(105));
  EXPECT_EQ(over_budget_warning(3u << 20),
            "parsing took more than 8 s of processor time; the file is not scored");
}

// A parse stopped by its budget gives no tree, and the parser starts the next text afresh
// instead of resuming the stopped one.
TEST(ParseBudget, StoppedParseLeavesTheParserReusable) {
  TSParser* parser = ts_parser_new();
  ASSERT_TRUE(ts_parser_set_language(parser, go::GO.compiled().language));
  std::string slow = "package p\nvar x = T{";
  for (int i = 0; i < 20000; ++i) slow += "func() {";

  const Parsed stopped = parse_within(parser, slow, std::chrono::milliseconds(0));
  EXPECT_EQ(stopped.end, ParseEnd::OverBudget);
  EXPECT_FALSE(stopped.tree);

  const std::string next = "package q\nfunc f() {}\n";
  const Parsed parsed = parse_within_budget(parser, next);
  ASSERT_EQ(parsed.end, ParseEnd::Tree);
  const TSNode root = ts_tree_root_node(parsed.tree.get());
  EXPECT_EQ(ts_node_end_byte(root), next.size());
  EXPECT_FALSE(ts_node_has_error(root));
  ts_parser_delete(parser);
}

}  // namespace
}  // namespace marlox
