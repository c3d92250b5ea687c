/*
 * Checks how the Go hooks answer for many call shapes and for input they cannot name or do not
 * expect. all_of_kind gathers every node of one kind from a parsed snippet. Calls and conversions
 * are resolved into "receiver.name" text, or "nothing" when no callee is given. Unit names, method
 * scopes, suppression anchors, if parts and operator normalisation are then checked on a non-UTF-8
 * key, a package-qualified receiver, an unnamed receiver and the root node.
 */
#include "marlox-lang-go/go_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "marlox-core/naming.h"
#include "marlox-lang-go/go_testing.h"

namespace marlox::go {
namespace {

using testing::find_kind;
using testing::parse;

// Depth-first and preorder: a node is pushed before its descendants, so matches come out in source
// order. Recursion goes as deep as the tree, which suits the short snippets used here.
std::vector<TSNode> all_of_kind(TSNode node, std::string_view kind) {
  std::vector<TSNode> found;
  if (kind == ts_node_type(node)) found.push_back(node);
  const std::uint32_t count = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (TSNode child : all_of_kind(ts_node_child(node, i), kind)) found.push_back(child);
  }
  return found;
}

TEST(GoHooks, CalleesAndTheCallsThatHaveNone) {
  const std::string source =
      "package p\n\nvar _ = []any{f(), s.M(), (f)(x), a[0](), func() {}(), T[int](x), "
      "[]int(x), pkg.F[int](x)}\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  std::vector<TSNode> calls = all_of_kind(root, "call_expression");
  // Conversion nodes are appended after every call node, which sets the order of the expected
  // list: six calls, then []int(x) and pkg.F[int](x).
  for (TSNode conversion : all_of_kind(root, "type_conversion_expression")) {
    calls.push_back(conversion);
  }
  std::vector<std::string> described;
  for (TSNode call : calls) {
    const std::optional<Callee> callee = HOOKS.resolve_callee(call);
    if (!callee) {
      described.push_back("nothing");
      continue;
    }
    // A "?" marks a name whose text cannot be read, so a failed read shows up in the comparison
    // instead of aborting it.
    std::string text(node_text(callee->name, source).value_or("?"));
    if (callee->receiver) {
      // With a receiver, the text becomes receiver.name, for example "s" and "M" give "s.M".
      text = std::string(node_text(*callee->receiver, source).value_or("?")) + "." + text;
    }
    described.push_back(text);
  }
  // Calls first, then conversions. A parenthesised function, an index expression, an
  // invoked literal, a conversion to a slice type and a qualified generic name have none.
  const std::vector<std::string> expected = {"f",       "s.M", "nothing", "nothing",
                                             "nothing", "T",   "nothing", "nothing"};
  EXPECT_EQ(described, expected);
  // A bare identifier is not a call node, so no callee is resolved for it.
  EXPECT_EQ(HOOKS.resolve_callee(find_kind(root, "identifier")), std::nullopt);
}

TEST(GoHooks, OddInputGivesTheNothingAnswers) {
  const std::string source =
      "package p\n\nvar m = M{\"\xFF\": func() {}}\n\nfunc (s *pkg.T) M() {}\n\nfunc (T) N() {}\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());

  const TSNode literal = find_kind(root, "func_literal");
  EXPECT_EQ(assigned_name(literal, source), std::nullopt);  // key text is not UTF-8
  // With no readable assigned name, unit_name falls back to the anonymous placeholder instead of
  // failing.
  const UnitName literal_name = HOOKS.unit_name(literal, source);
  EXPECT_EQ(literal_name.name, "<anonymous>");
  EXPECT_EQ(literal_name.origin, NameOrigin::Anonymous);

  const std::vector<TSNode> methods = all_of_kind(root, "method_declaration");
  ASSERT_EQ(methods.size(), 2u);
  // A receiver type qualified by a package (pkg.T) yields no receiver words and no owner, and
  // plain calls are still counted, as for a function.
  const UnitScope qualified = HOOKS.unit_scope(methods[0], source, std::nullopt);
  EXPECT_TRUE(qualified.receivers.empty());
  EXPECT_EQ(qualified.owner, std::nullopt);
  EXPECT_TRUE(qualified.bare_calls);
  // An unnamed receiver T still gives the method-expression forms "(*T)" and "T" and owner T, and
  // bare calls are not counted as recursion.
  const UnitScope unnamed = HOOKS.unit_scope(methods[1], source, std::nullopt);
  EXPECT_EQ(unnamed.receivers, (std::vector<std::string>{"(*T)", "T"}));
  EXPECT_EQ(unnamed.owner, "T");
  EXPECT_FALSE(unnamed.bare_calls);

  // Nodes of kinds the hooks do not expect.
  EXPECT_EQ(HOOKS.unit_name(root, source).origin, NameOrigin::Anonymous);
  EXPECT_TRUE(HOOKS.unit_scope(root, source, std::nullopt).bare_calls);
  EXPECT_FALSE(HOOKS.is_penalized_jump(root, source));
  std::vector<TSNode> anchors;
  // For a node that is not a unit, the only anchor visited is the node itself.
  HOOKS.suppression_anchors(root, source, [&](TSNode anchor) { anchors.push_back(anchor); });
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].id, root.id);
  int parts = 0;
  // A package clause has no condition, consequence or alternative fields, so no parts are emitted.
  HOOKS.if_parts(find_kind(root, "package_clause"), GO.compiled(), [&](const IfPart&) { ++parts; });
  EXPECT_EQ(parts, 0);

  // Bitwise, comparison, arithmetic and and-not operators, and a malformed three-character
  // operator, are not treated as logical.
  for (std::string_view op : {"&", "|", "==", "+", "&^", "&&&"}) {
    EXPECT_EQ(HOOKS.normalize_logical_operator(op), std::nullopt) << op;
  }
  // Compared by address: the spec must hold this very hooks object.
  EXPECT_EQ(&GO.spec().hooks, &HOOKS);
  EXPECT_EQ(GO.spec().name, "go");
}

}  // namespace
}  // namespace marlox::go
