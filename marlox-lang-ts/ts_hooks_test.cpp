/*
 * Checks the TypeScript hooks against small parsed snippets: which callee a call resolves to,
 * which operators count as boolean, which jumps are penalised, what receivers a unit's scope gets,
 * the names functions take from where they are bound, the nodes suppression anchors visit, and the
 * fallback answers for odd or broken input. Each test parses with the shared helpers, picks nodes
 * by kind, and compares the hooks' answers with a list written in document order. Some tests run
 * the same source through the TypeScript and TSX grammars, so the two must agree.
 */
#include "marlox-lang-ts/ts_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlox-core/naming.h"
#include "marlox-lang-ts/ts_testing.h"

namespace marlox::ts {
namespace {

using testing::find_all;
using testing::find_kind;
using testing::parse;

// Writes a resolved callee as "receiver.name", or the bare name when there is no receiver, so
// expectations can be plain text. "?" stands for unreadable node text and "nothing" for no callee;
// for example, a.b.c() has receiver a.b and name c, giving "a.b.c".
std::string describe_callee(const std::optional<Callee>& callee, std::string_view source) {
  if (!callee) return "nothing";
  std::string text(node_text(callee->name, source).value_or("?"));
  if (callee->receiver) {
    text = std::string(node_text(*callee->receiver, source).value_or("?")) + "." + text;
  }
  return text;
}

TEST(TsHooks, CalleesAndTheCallsThatHaveNone) {
  const std::string source =
      "f(); a.b.c(); obj[key](); getFn()(); (f)(); this.#m(); a?.b(); g?.(); super.m();\n"
      "import('x'); run<T>(x); tag`text`;\n";
  // The same source must resolve the same way under both grammars; the failure message names the
  // grammar that differed.
  for (const CompiledLanguage* compiled : {&compiled_typescript(), &compiled_tsx()}) {
    const auto tree = parse(source, *compiled);
    std::vector<std::string> described;
    // find_all visits a call before the calls inside it, so getFn()() gives the outer call, which
    // has no callee, before getFn(). That is why twelve statements produce thirteen entries; a
    // parenthesised function (f)() also has no callee.
    for (TSNode call : find_all(ts_tree_root_node(tree.get()), "call_expression")) {
      described.push_back(describe_callee(HOOKS.resolve_callee(call), source));
    }
    // getFn()() holds the call getFn() as its function; a tagged template is a call too.
    const std::vector<std::string> expected = {
        "f",   "a.b.c", "nothing", "nothing", "getFn", "nothing", "this.#m",
        "a.b", "g",     "super.m", "nothing", "run",   "tag"};
    EXPECT_EQ(described, expected) << compiled->spec->name;
  }
}

// Only && and || map to themselves; nullish coalescing, bitwise, comparison, arithmetic, logical
// assignment and keyword operators all map to nothing.
TEST(TsHooks, OnlyAndAndOrAreBooleanOperators) {
  EXPECT_EQ(HOOKS.normalize_logical_operator("&&"), "&&");
  EXPECT_EQ(HOOKS.normalize_logical_operator("||"), "||");
  for (std::string_view op :
       {"??", "&", "|", "==", "===", "+", "&&=", "||=", "?\?=", "instanceof"}) {
    EXPECT_EQ(HOOKS.normalize_logical_operator(op), std::nullopt) << op;
  }
}

TEST(TsHooks, OnlyLabelledJumpsArePenalised) {
  const std::string source =
      "a: for (;;) { break; continue; break a; continue a; }\n"
      "switch (x) { case 1: break; }\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  std::vector<bool> penalised;
  // Jumps are collected kind by kind, all breaks before all continues, so the expected list reads:
  // break, break a, the switch's break, continue, continue a. Only the two with a label are true.
  for (std::string_view kind : {"break_statement", "continue_statement"}) {
    for (TSNode jump : find_all(root, kind))
      penalised.push_back(HOOKS.is_penalized_jump(jump, source));
  }
  EXPECT_EQ(penalised, (std::vector<bool>{false, true, false, false, true}));
}

// The test passes an empty source, so the receivers must come from the container argument alone.
// Without a container they are this and super. With one, the segment after the last "::" is
// appended, so "Outer::Inner" adds Inner and "api" adds itself.
TEST(TsHooks, ScopeReceiversEndWithTheInnermostContainer) {
  const auto tree = parse("function f() {}\n");
  const TSNode unit = find_kind(ts_tree_root_node(tree.get()), "function_declaration");
  const UnitScope outside = HOOKS.unit_scope(unit, "", std::nullopt);
  EXPECT_EQ(outside.receivers, (std::vector<std::string>{"this", "super"}));
  EXPECT_EQ(outside.owner, std::nullopt);
  EXPECT_TRUE(outside.bare_calls);
  const UnitScope nested = HOOKS.unit_scope(unit, "", "Outer::Inner");
  EXPECT_EQ(nested.receivers, (std::vector<std::string>{"this", "super", "Inner"}));
  EXPECT_EQ(nested.owner, std::nullopt);
  EXPECT_TRUE(nested.bare_calls);
  EXPECT_EQ(HOOKS.unit_scope(unit, "", "api").receivers,
            (std::vector<std::string>{"this", "super", "api"}));
}

// The name the first arrow function or function expression of each snippet is bound to.
TEST(TsHooks, AssignmentContextNames) {
  struct Case {
    std::string source;
    std::optional<std::string> expected;
  };
  // Names pass through immediately invoked functions, nested plain calls, non-null assertions, as,
  // satisfies and angle casts. They do not pass through new, through arrays, through computed
  // keys, through compound assignment, through destructuring, through a call with two function
  // arguments, or through a call that is not itself bound. Quotes are dropped from keys,
  // whitespace is dropped from member chains, and a private field keeps its #.
  const Case cases[] = {
      {"const load = async () => {};", "load"},
      {"const x = (() => 1)();", "x"},
      {"const memo = useMemo(() => compute(a), [a]);", "memo"},
      {"const n = outer(inner(() => 1));", "n"},
      {"export default () => 1;", "default"},
      {"a.b.c = () => 1;", "a.b.c"},
      {"obj.\n  handler = () => 1;", "obj.handler"},
      {"const o = { 'quoted key': () => 1 };", "quoted key"},
      {"class C { 'field' = () => 1; #own = function () {}; }", "field"},
      {"class C { #own = function () {}; }", "#own"},
      {"const w = (() => 1)! as T satisfies U;", "w"},
      {"const v = <T>(() => 1);", "v"},
      {"const { a } = () => 1;", std::nullopt},
      {"foo(bar(), () => 1);", std::nullopt},
      {"const y = wrap(() => 1, () => 2);", std::nullopt},
      {"const z = new Worker(() => 1);", std::nullopt},
      {"const t = [() => 1];", std::nullopt},
      {"const k = { [() => 1]: 2 };", std::nullopt},
      {"x += () => 1;", std::nullopt},
      {"describe('x', () => 1);", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto tree = parse(c.source);
    const TSNode root = ts_tree_root_node(tree.get());
    // An arrow anywhere in the snippet wins over a function expression, so the class with both is
    // named 'field' and the #own case needs a snippet of its own.
    TSNode unit = find_kind(root, "arrow_function");
    if (ts_node_is_null(unit)) unit = find_kind(root, "function_expression");
    ASSERT_FALSE(ts_node_is_null(unit)) << c.source;
    EXPECT_EQ(assignment_context_name(unit, c.source), c.expected) << c.source;
  }
}

TEST(TsHooks, AnchorsOfBoundUnitsIncludeTheirDeclaration) {
  struct Case {
    std::string source;
    std::string unit_kind;
    std::vector<std::string> anchors;  // kinds, in the order visited
  };
  // A declaration that binds a unit is visited after the unit itself, and an export replaces both.
  // Unbound callbacks and methods anchor only at themselves, and class fields and object pairs
  // anchor at the field or pair.
  const Case cases[] = {
      {"export function f() {}", "function_declaration", {"export_statement"}},
      {"class C { m() {} }", "method_definition", {"method_definition"}},
      {"class C { h = () => 1; }", "arrow_function", {"public_field_definition"}},
      {"const x = useCallback(() => {}, []);",
       "arrow_function",
       {"arrow_function", "lexical_declaration"}},
      {"export const y = (() => 1) as F;", "arrow_function", {"export_statement"}},
      {"describe('x', () => {});", "arrow_function", {"arrow_function"}},
      {"const o = { k: () => 1 };", "arrow_function", {"pair"}},
  };
  for (const Case& c : cases) {
    const auto tree = parse(c.source);
    const TSNode unit = find_kind(ts_tree_root_node(tree.get()), c.unit_kind);
    std::vector<std::string> anchors;
    HOOKS.suppression_anchors(unit, c.source,
                              [&](TSNode anchor) { anchors.emplace_back(ts_node_type(anchor)); });
    EXPECT_EQ(anchors, c.anchors) << c.source;
  }
}

TEST(TsHooks, OddInputGivesTheNothingAnswers) {
  const std::string source =
      "const o = { \"\xFF\": () => 1, \"\xFE\"() {} };\n"
      "declare module \"\xFF\" { function f() {} }\n"
      "\xFF.x = () => 2;\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());

  // The key that would name the arrow is not UTF-8.
  const TSNode arrow = find_kind(root, "arrow_function");
  EXPECT_EQ(assignment_context_name(arrow, source), std::nullopt);
  // Without a readable name, unit_name falls back to the Anonymous origin and the literal name
  // "<anonymous>".
  EXPECT_EQ(HOOKS.unit_name(arrow, source).origin, NameOrigin::Anonymous);
  EXPECT_EQ(HOOKS.unit_name(arrow, source).name, "<anonymous>");
  const TSNode method = find_kind(root, "method_definition");
  // The method's quoted key is not UTF-8 either, so it too stays anonymous, and so does the module
  // with its unreadable quoted name.
  EXPECT_EQ(HOOKS.unit_name(method, source).origin, NameOrigin::Anonymous);
  EXPECT_EQ(HOOKS.container_name(find_kind(root, "module"), source), std::nullopt);

  // Nodes of kinds the hooks do not expect, and the root, which has no parent.
  EXPECT_EQ(HOOKS.unit_name(root, source).origin, NameOrigin::Anonymous);
  EXPECT_EQ(HOOKS.container_name(root, source), std::nullopt);
  EXPECT_EQ(HOOKS.resolve_callee(root), std::nullopt);
  EXPECT_FALSE(HOOKS.is_penalized_jump(root, source));
  // For a node that no rule recognises, the only anchor visited is the node itself, compared by
  // id.
  std::vector<TSNode> anchors;
  HOOKS.suppression_anchors(root, source, [&](TSNode anchor) { anchors.push_back(anchor); });
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].id, root.id);
}

TEST(TsHooks, ErrorNodesLeaveTheRestOfTheFileScored) {
  // Variance annotations and a broken statement leave error nodes behind.
  const std::string source =
      "function before(a: number) {\n  if (a) {}\n}\n"
      "interface Producer<out T> { make(): T }\n"
      "const broken = {{{ ;\n"
      "function after(b: number) {\n  while (b) {}\n  return b ? 1 : 0;\n}\n";
  for (const CompiledLanguage* compiled : {&compiled_typescript(), &compiled_tsx()}) {
    const auto tree = parse(source, *compiled);
    // The tree must really contain errors, or the test would not exercise scoring around them.
    EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(tree.get())));
    const std::vector<Unit> units = testing::analyze_ts(source, *compiled);
    std::vector<std::string> scored;
    for (const Unit& unit : units) {
      if (unit.name == "before" || unit.name == "after") {
        scored.push_back(unit.name + "=" + std::to_string(unit.score));
      }
    }
    // before scores 1 for its if; after scores 2, one for the while and one for the ternary. Units
    // parsed from the broken lines between them are filtered out by name.
    EXPECT_EQ(scored, (std::vector<std::string>{"before=1", "after=2"})) << compiled->spec->name;
  }
}

}  // namespace
}  // namespace marlox::ts
