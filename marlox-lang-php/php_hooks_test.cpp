/*
 * Tests each PHP hook on snippets parsed with the PHP grammar: logical operator spellings, break
 * and continue levels, callee resolution for each call form, the fixed receiver scope, naming when
 * text is not valid UTF-8, and a sweep of every hook over every node of malformed sources. Each
 * test reads its results from the global HOOKS object, so no test depends on another's state.
 */
#include "marlox-lang-php/php_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlox-core/naming.h"
#include "marlox-lang-php/php_testing.h"

namespace marlox::php {
namespace {

using testing::find_all;
using testing::find_kind;
using testing::parse;

// Renders a callee as "receiver name", or just the name when there is no receiver, with "?" for
// text that cannot be read and "nothing" for no callee, so a whole row of calls compares as one
// vector; for example $o->m() becomes "$o m".
std::string describe(const std::optional<Callee>& callee, std::string_view source) {
  if (!callee) return "nothing";
  std::string text(node_text(callee->name, source).value_or("?"));
  if (callee->receiver) {
    text = std::string(node_text(*callee->receiver, source).value_or("?")) + " " + text;
  }
  return text;
}

// Keyword forms match in any letter case and map onto the symbolic forms, while xor keeps its own
// spelling; other binary operators, near misses, the empty string and malformed text must all give
// nullopt.
TEST(PhpHooks, LogicalOperatorsInAnyCase) {
  struct Case {
    std::string_view op;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"&&", "&&"},
      {"and", "&&"},
      {"AND", "&&"},
      {"aNd", "&&"},
      {"||", "||"},
      {"or", "||"},
      {"OR", "||"},
      {"oR", "||"},
      {"xor", "xor"},
      {"XOR", "xor"},
      {"XoR", "xor"},
      {"&", std::nullopt},
      {"|", std::nullopt},
      {"^", std::nullopt},
      {"??", std::nullopt},
      {".", std::nullopt},
      {"<>", std::nullopt},
      {"an", std::nullopt},
      {"andd", std::nullopt},
      {"", std::nullopt},
      {"a\xFFn", std::nullopt},
      {"&&&", std::nullopt},
      {"instanceof", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HOOKS.normalize_logical_operator(c.op), c.expected) << c.op;
  }
}

// Only a plain decimal level of 2 or more is penalized, and leading zeros still count; radix
// prefixes, digit separators, parentheses, signs, floats and a comment before the level are not.
// 4294967295 (2^32 - 1) is penalized but 4294967296 is not, so the level must fit in an unsigned
// 32-bit value.
TEST(PhpHooks, JumpLevels) {
  struct Case {
    std::string_view level;
    bool penalized;
  };
  const Case cases[] = {
      {"", false},
      {"1", false},
      {"2", true},
      {"3", true},
      {"0", false},
      {"02", true},
      {"010", true},
      {"0x2", false},
      {"0b10", false},
      {"0o2", false},
      {"1_000", false},
      {"(2)", false},
      {"-2", false},
      {"2.0", false},
      {"4294967295", true},
      {"4294967296", false},
      {"99999999999999999999", false},
      {"/* two */ 2", false},
  };
  for (const Case& c : cases) {
    // Each level is tried with both keywords inside a while loop, so the jump always has a loop to
    // leave.
    for (std::string_view keyword : {"break", "continue"}) {
      const std::string source =
          "<?php while (1) { " + std::string(keyword) + " " + std::string(c.level) + "; }";
      const auto tree = parse(source);
      const TSNode root = ts_tree_root_node(tree.get());
      // The grammar gives the jump the keyword's name plus "_statement", and find_kind returns the
      // first node of that kind.
      const TSNode jump = find_kind(root, std::string(keyword) + "_statement");
      ASSERT_FALSE(ts_node_is_null(jump)) << source;
      EXPECT_EQ(HOOKS.is_penalized_jump(jump, source), c.penalized) << source;
    }
  }
}

// The expected results show the rules: plain names have no receiver, member and scoped calls split
// into receiver and name, a namespaced name stays whole, a variable or parenthesized callee is
// itself the name, and the nullsafe ?-> call resolves to nothing.
TEST(PhpHooks, CalleesOfThePlainMemberAndScopedCalls) {
  const std::string source =
      "<?php f(); $o->m(); A::s(); \\N\\g(); $h(); parent::p(); static::q(); self::r(); "
      "$this->t(); $o?->n(); $o->$dyn(); (fn () => 1)();\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  std::vector<std::string> described;
  // Each expression statement's first named child is the call expression.
  for (const TSNode statement : find_all(root, "expression_statement")) {
    described.push_back(describe(HOOKS.resolve_callee(ts_node_named_child(statement, 0)), source));
  }
  const std::vector<std::string> expected = {"f",       "$o m",     "A s",      "\\N\\g",
                                             "$h",      "parent p", "static q", "self r",
                                             "$this t", "nothing",  "$o $dyn",  "(fn () => 1)"};
  EXPECT_EQ(described, expected);
  // A node that is not a call gives no callee.
  EXPECT_EQ(HOOKS.resolve_callee(root), std::nullopt);
}

// Receivers, owner and bare calls must come out the same for a function and for the root, with
// empty source and a nested container name, which shows that none of the three inputs changes the
// scope.
TEST(PhpHooks, ScopeIsTheSameForEveryUnit) {
  const auto tree = parse("<?php function f() {}");
  const TSNode root = ts_tree_root_node(tree.get());
  for (const TSNode node : {find_kind(root, "function_definition"), root}) {
    const UnitScope scope = HOOKS.unit_scope(node, "", std::string_view("Outer::Inner"));
    EXPECT_EQ(scope.receivers, (std::vector<std::string>{"$this", "self", "static"}));
    EXPECT_EQ(scope.owner, std::nullopt);
    EXPECT_TRUE(scope.bare_calls);
  }
}

TEST(PhpHooks, TextThatIsNotUtf8GivesNothing) {
  // The grammar keeps invalid bytes out of names; they reach the hooks inside assignment
  // targets, array keys and callee expressions.
  const std::string source =
      "<?php\n$m[\"\xFF\"] = function () {};\n$o[\"\xFF\"]->on(function () {});\n"
      "$k = [\"k\xFF\" => fn () => 1];\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  // The assertion makes sure the names come from a well-formed tree and not from error recovery.
  ASSERT_FALSE(ts_node_has_error(root));

  // Two anonymous functions and one arrow function are the units whose names are checked.
  std::vector<TSNode> units = find_all(root, "anonymous_function");
  units.push_back(find_kind(root, "arrow_function"));
  for (const TSNode unit : units) {
    SCOPED_TRACE(ts_node_start_point(unit).row);
    EXPECT_EQ(assignment_context_name(unit, source), std::nullopt);
    const UnitName name = HOOKS.unit_name(unit, source);
    EXPECT_EQ(name.name, "<anonymous>");
    EXPECT_EQ(name.origin, NameOrigin::Anonymous);
  }
  EXPECT_EQ(HOOKS.container_name(root, source), std::nullopt);  // no name field
}

// Every hook on every node of broken or unusual trees: nothing fails, and every unit gets
// one or two anchors.
TEST(PhpHooks, EveryHookOnEveryNodeOfBrokenTrees) {
  const std::string sources[] = {
      "<?php function (",
      "<?php class { public function () { if ( } }",
      "<?php $x = function () use ( { ;",
      "<?php foo(fn () =>, , function",
      "<?php $a->(); A::(); break",
      "<?php ['k' => ] = fn",
      "<?php <?php ?> <?= ?>",
      "text only <",
      "<?php \xFF\xFE function \xFF() { break \xFF; }",
      "",
  };
  for (const std::string& source : sources) {
    const auto tree = parse(source);
    // Collects every node, anonymous tokens included, in breadth-first order; it indexes the
    // vector rather than iterating over it because push_back can reallocate while the loop runs.
    std::vector<TSNode> nodes = {ts_tree_root_node(tree.get())};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::uint32_t count = ts_node_child_count(nodes[i]);
      for (std::uint32_t c = 0; c < count; ++c) nodes.push_back(ts_node_child(nodes[i], c));
    }
    for (const TSNode node : nodes) {
      SCOPED_TRACE(std::string(ts_node_type(node)) + " in " + source);
      // The results are thrown away: these calls only have to return on any node.
      HOOKS.is_penalized_jump(node, source);
      HOOKS.resolve_callee(node);
      HOOKS.unit_name(node, source);
      HOOKS.container_name(node, source);
      int anchors = 0;
      HOOKS.suppression_anchors(node, source, [&](TSNode) { ++anchors; });
      EXPECT_GE(anchors, 1);
      EXPECT_LE(anchors, 2);
    }
    // Runs the full analysis on the same source with top-level scoring enabled, so the hooks are
    // also exercised through the core.
    marlox::testing::analyze_source(source, PHP.compiled(), true);
  }
}

}  // namespace
}  // namespace marlox::php
