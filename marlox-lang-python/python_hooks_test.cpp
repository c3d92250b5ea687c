/*
 * Checks the Python hooks directly on parsed snippets: callee resolution, receivers inside and
 * outside classes, the mapping of `and` and `or`, conditional headers, names whose bytes are not
 * UTF-8, the empty answers for unrelated nodes, and malformed sources. Answers are rendered as
 * strings or name origins, so each test compares them in one expectation.
 */
#include "marlox-lang-python/python_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlox-core/naming.h"
#include "marlox-lang-python/python_testing.h"

namespace marlox::python {
namespace {

using testing::find_all;
using testing::find_kind;
using testing::parse;

// Renders a callee as `receiver.name`, or as `nothing` when there is none; text that node_text
// cannot give becomes `?`, so whole results compare as one vector of strings.
std::string describe(const std::optional<Callee>& callee, std::string_view source) {
  if (!callee) return "nothing";
  std::string text(node_text(callee->name, source).value_or("?"));
  if (callee->receiver) {
    text = std::string(node_text(*callee->receiver, source).value_or("?")) + "." + text;
  }
  return text;
}

TEST(PythonHooks, CalleesAndTheCallsThatHaveNone) {
  const std::string source =
      "f()\nself.m()\nOuter.Inner.m()\nsuper().m()\nitems[0]()\n(f)()\ng()()\n";
  const auto tree = parse(source);
  std::vector<std::string> described;
  for (const TSNode call : find_all(ts_tree_root_node(tree.get()), "call")) {
    described.push_back(describe(HOOKS.resolve_callee(call), source));
  }
  // Calls appear outermost first: g()() before g().
  const std::vector<std::string> expected = {
      "f", "self.m", "Outer.Inner.m", "super().m", "super", "nothing", "nothing", "nothing", "g"};
  // `items[0]()`, `(f)()` and `g()()` call a subscript, a parenthesised expression and a call, and
  // each gives no callee; `super().m()` keeps all of `super()` as its receiver, and the inner
  // `super()` resolves on its own as `super`.
  EXPECT_EQ(described, expected);
  EXPECT_EQ(HOOKS.resolve_callee(ts_tree_root_node(tree.get())), std::nullopt);
}

TEST(PythonHooks, ScopesInsideAndOutsideClasses) {
  // With a null node and an empty source, the scope follows from the container alone; with no
  // container there are no receivers and bare calls stay allowed.
  const UnitScope outside = HOOKS.unit_scope(TSNode{}, "", std::nullopt);
  EXPECT_TRUE(outside.receivers.empty());
  EXPECT_EQ(outside.owner, std::nullopt);
  EXPECT_TRUE(outside.bare_calls);

  const UnitScope nested = HOOKS.unit_scope(TSNode{}, "", "Outer::Mid::Inner");
  // Inside a class the receivers are `self`, `cls` and the container path with each `::` turned
  // into a dot, and bare calls are no longer allowed.
  EXPECT_EQ(nested.receivers, (std::vector<std::string>{"self", "cls", "Outer.Mid.Inner"}));
  EXPECT_EQ(nested.owner, std::nullopt);
  EXPECT_FALSE(nested.bare_calls);
}

TEST(PythonHooks, OperatorsAndNames) {
  EXPECT_EQ(HOOKS.normalize_logical_operator("and"), "&&");
  EXPECT_EQ(HOOKS.normalize_logical_operator("or"), "||");
  // Only the exact lowercase words map; `not`, the symbolic forms themselves, bitwise, membership
  // and identity operators and other casings give nothing.
  for (std::string_view op : {"not", "&&", "||", "&", "|", "==", "in", "is", "And", "OR"}) {
    EXPECT_EQ(HOOKS.normalize_logical_operator(op), std::nullopt) << op;
  }
  EXPECT_EQ(&PYTHON.spec().hooks, &HOOKS);
}

TEST(PythonHooks, ConditionalHeaderIsWhatFollowsIf) {
  const std::string source =
      "x = (a  # first\n  if  # keyword\n  c\n  else b)\ny = [1 if 2 else 3]\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  std::vector<std::string> headers;
  for (const TSNode conditional : find_all(root, "conditional_expression")) {
    for (std::uint32_t i = 0; i < ts_node_named_child_count(conditional); ++i) {
      const TSNode child = ts_node_named_child(conditional, i);
      // In `a # first if # keyword c else b`, the comment before the keyword and the `b` after
      // `else` are not headers; in `1 if 2 else 3` only `2` is.
      if (HOOKS.is_control_header(conditional, child)) {
        headers.emplace_back(node_text(child, source).value_or("?"));
      }
    }
  }
  // Comments are extras: `c` still follows the keyword, and so does the comment after it.
  EXPECT_EQ(headers, (std::vector<std::string>{"# keyword", "c", "2"}));
  // Other control kinds are left to the generic rules.
  const TSNode assignment = find_kind(root, "assignment");
  EXPECT_FALSE(HOOKS.is_control_header(assignment, ts_node_named_child(assignment, 0)));
}

// Text that is not UTF-8 cannot reach a hook through a parse (the parser turns such bytes
// into error nodes), so the hooks are given a tree of valid names and a source of the same
// length whose names are not UTF-8.
TEST(PythonHooks, NamesThatAreNotUtf8AreAbsent) {
  const std::string valid =
      "def qa():\n    pass\n\n"
      "class Qb:\n    def m(self):\n        pass\n\n"
      "qc = lambda: 0\n"
      "qd(lambda: 1)\n"
      "@qe.setter\ndef qe(self):\n    pass\n"
      "@qg.setter\ndef qg(self):\n    pass\n";
  std::string odd = valid;
  // The first byte of each name, of the first decorator's object and of the second's attribute.
  for (const std::size_t at : {valid.find("qa"), valid.find("Qb"), valid.find("qc"),
                               valid.find("qd"), valid.find("@qe") + 1, valid.find("@qg.") + 4}) {
    // One byte is overwritten in place, so every node range taken from the tree of `valid` covers
    // the same span in `odd`.
    odd[at] = '\xFF';
  }
  const auto tree = parse(valid);
  const TSNode root = ts_tree_root_node(tree.get());

  const std::vector<TSNode> functions = find_all(root, "function_definition");
  ASSERT_EQ(functions.size(), 4u);
  const UnitName function = HOOKS.unit_name(functions[0], odd);
  EXPECT_EQ(function.name, "<anonymous>");
  EXPECT_EQ(function.origin, NameOrigin::Anonymous);
  EXPECT_EQ(HOOKS.container_name(find_kind(root, "class_definition"), odd), std::nullopt);
  // A decorator whose object or attribute is not UTF-8 gives no qualifier.
  for (std::size_t i : {2u, 3u}) {
    // The functions' own names `qe` and `qg` were left intact, so only the qualifier from the
    // altered decorator is lost while the name stays declared.
    const UnitName decorated = HOOKS.unit_name(functions[i], odd);
    EXPECT_EQ(decorated.qualifier, std::nullopt);
    EXPECT_EQ(decorated.origin, NameOrigin::Declared);
  }

  std::vector<TSNode> lambdas = find_all(root, "lambda");
  std::erase_if(lambdas, [](TSNode node) { return !ts_node_is_named(node); });  // keywords
  ASSERT_EQ(lambdas.size(), 2u);
  for (const TSNode lambda : lambdas) {
    // With the target name or callee unreadable, neither lambda gets a name from its binding or
    // its call, and each falls back to `<anonymous>`.
    EXPECT_EQ(assigned_name(lambda, odd), std::nullopt);
    const UnitName name = HOOKS.unit_name(lambda, odd);
    EXPECT_EQ(name.name, "<anonymous>");
    EXPECT_EQ(name.origin, NameOrigin::Anonymous);
  }
}

TEST(PythonHooks, NodesOfOtherKindsGiveTheNothingAnswers) {
  const std::string source = "x = 1\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  EXPECT_EQ(HOOKS.unit_name(root, source).origin, NameOrigin::Anonymous);
  EXPECT_EQ(HOOKS.container_name(root, source), std::nullopt);
  EXPECT_EQ(HOOKS.unit_body(root, PYTHON.compiled()), std::nullopt);
  std::vector<TSNode> anchors;
  HOOKS.suppression_anchors(root, source, [&](TSNode anchor) { anchors.push_back(anchor); });
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].id, root.id);
  int parts = 0;
  HOOKS.if_parts(root, PYTHON.compiled(), [&](const IfPart&) { ++parts; });
  EXPECT_EQ(parts, 0);
}

// Every hook runs on every node of the listed kinds, ERROR nodes included, and the results are
// discarded: the test asserts only that malformed or non-UTF-8 input never crashes, ending with a
// whole analysis.
TEST(PythonHooks, BrokenSourceNeverFails) {
  const std::string sources[] = {
      "def f(:\n  if x\n", "lambda",      "x = lambda",
      "class :\n  def",    "@x.\ndef\n",  "f(lambda: ,)",
      "if x:\nelif",       "a if else b", "def f():\n  \"\"\"doc",
      "(lambda: 0)(",      "\xFF\xFE\n",  "match x:\n  case",
  };
  for (const std::string& source : sources) {
    const auto tree = parse(source);
    const TSNode root = ts_tree_root_node(tree.get());
    for (const char* kind : {"function_definition", "lambda", "ERROR", "conditional_expression",
                             "elif_clause", "call", "decorator", "class_definition"}) {
      for (const TSNode node : find_all(root, kind)) {
        (void)HOOKS.unit_name(node, source);
        (void)HOOKS.unit_body(node, PYTHON.compiled());
        (void)HOOKS.resolve_callee(node);
        (void)HOOKS.container_name(node, source);
        (void)assigned_name(node, source);
        HOOKS.suppression_anchors(node, source, [](TSNode) {});
        HOOKS.if_parts(node, PYTHON.compiled(), [](const IfPart&) {});
        // All children, not only named ones, so keyword and punctuation tokens are also offered as
        // header candidates.
        for (std::uint32_t i = 0; i < ts_node_child_count(node); ++i) {
          (void)HOOKS.is_control_header(node, ts_node_child(node, i));
        }
      }
    }
    (void)testing::analyze_python(source);
  }
}

}  // namespace
}  // namespace marlox::python
