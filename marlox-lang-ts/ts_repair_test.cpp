#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/parse_errors.h"
#include "marlox-core/repair.h"
#include "marlox-lang-ts/ts.h"
#include "marlox-lang-ts/ts_testing.h"

namespace marlox::ts {
namespace {

// The text with the gaps of its TypeScript tree blanked, whether or not the tree has errors.
std::string blanked(std::string_view source) {
  const auto tree = testing::parse(source);
  const std::vector<Blank> blanks =
      find_gaps(ts_tree_root_node(tree.get()), source, compiled_typescript(), true);
  return blank_out(source, blanks);
}

struct Parser {
  TSParser* parser = ts_parser_new();
  Parser() { ts_parser_set_language(parser, compiled_typescript().language); }
  ~Parser() { ts_parser_delete(parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

// Only the tokens of a gap turn into spaces; what else reads alike stays.
TEST(TsRepairGaps, BlankOnlyTheGapsTokens) {
  const struct {
    std::string_view source;
    std::string_view expected;
  } cases[] = {
      {"interface C<in out K, out V> {}", "interface C<       K,     V> {}"},
      {"type E<\n  /** c */\n  in A> = A", "type E<\n  /** c */\n     A> = A"},
      // `out` names the parameter when no name follows it.
      {"class B<out T, out> {}", "class B<    T, out> {}"},
      {"type N<out extends string> = out", "type N<out extends string> = out"},
      {"export type * from \"./x\"", "export      * from \"./x\""},
      {"export type * as ns from \"./y\"", "export      * as ns from \"./y\""},
      {"export type { A } from \"./x\"", "export type { A } from \"./x\""},
      {"const q = f<A,\nB>`x`", "const q = f   \n  `x`"},
      // A comparison and a call's type arguments are no gap.
      {"const c = a < b > `x`", "const c = a < b > `x`"},
      {"const d = f<A>(`x`)", "const d = f<A>(`x`)"},
  };
  for (const auto& c : cases) {
    const std::string result = blanked(c.source);
    EXPECT_EQ(result, c.expected) << c.source;
    EXPECT_EQ(result.size(), c.source.size()) << c.source;
  }
}

// A repaired tree reads the code after the gap at its own offsets; a text whose errors lie
// elsewhere keeps its first tree.
TEST(TsRepairGaps, KeepsTheTreeWithFewerErrors) {
  const Parser parser;
  const std::string source = "interface C<in K> {}\nfunction f(a: boolean) { return a }\n";
  const Parsed parsed = parse_repaired_within_budget(parser.parser, source, compiled_typescript());
  ASSERT_TRUE(parsed.tree);
  EXPECT_TRUE(parsed.repaired);
  const TSNode root = ts_tree_root_node(parsed.tree.get());
  EXPECT_FALSE(ts_node_has_error(root));
  const TSNode function = testing::find_kind(root, "function_declaration");
  EXPECT_EQ(ts_node_start_byte(function), source.find("function"));
  EXPECT_EQ(ts_node_end_byte(function), source.size() - 1);

  const std::string broken = "interface C<in K> {}\nfunction f(a: boolean) { return a + }\n";
  const Parsed partly = parse_repaired_within_budget(parser.parser, broken, compiled_typescript());
  ASSERT_TRUE(partly.tree);
  EXPECT_TRUE(partly.repaired);
  const auto left = find_parse_errors(ts_tree_root_node(partly.tree.get()));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->line(), 2u);

  const std::string unrelated = "function f(a: boolean) { return a + }\n";
  const Parsed kept = parse_repaired_within_budget(parser.parser, unrelated, compiled_typescript());
  ASSERT_TRUE(kept.tree);
  EXPECT_FALSE(kept.repaired);
  EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(kept.tree.get())));
}

// The tagged template that the grammar misreads without an error is looked for where its
// hint occurs, and nowhere else.
TEST(TsRepairGaps, SilentGapOnlyWhereItsHintOccurs) {
  const Parser parser;
  const std::string silent = "const get = () => sql<Row>`X`.pipe(f)\n";
  const Parsed repaired =
      parse_repaired_within_budget(parser.parser, silent, compiled_typescript());
  ASSERT_TRUE(repaired.tree);
  EXPECT_TRUE(repaired.repaired);
  const TSNode arrow = testing::find_kind(ts_tree_root_node(repaired.tree.get()), "arrow_function");
  EXPECT_EQ(ts_node_end_byte(arrow), silent.size() - 1);

  const std::string clean = "const get = () => sql<Row>(x).pipe(f)\n";
  const Parsed plain = parse_repaired_within_budget(parser.parser, clean, compiled_typescript());
  ASSERT_TRUE(plain.tree);
  EXPECT_FALSE(plain.repaired);
}

}  // namespace
}  // namespace marlox::ts
