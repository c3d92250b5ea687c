/*
 * Tests JavaHooks through the shared HOOKS instance: names built from parameter types, the nothing
 * answers for broken bytes, odd nodes and parse errors, and the receivers unit_scope derives from
 * a container path. Each test parses a snippet with the Java grammar, picks nodes by kind with
 * find_all or find_kind, and then asks the hooks about them. Most tests pass the same text the
 * tree came from, while the broken-bytes test passes a copy of equal length whose names no longer
 * read as text.
 */
#include "marlox-lang-java/java_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlox-core/naming.h"
#include "marlox-lang-java/java_testing.h"

namespace marlox::java {
namespace {

using testing::find_all;
using testing::find_kind;
using testing::parse;

// Joins each unit's name and qualifier into one string so whole reported names can be compared, as
// in "a(int, String...)"; an absent qualifier adds nothing.
std::vector<std::string> names_of(const std::vector<TSNode>& units, std::string_view source) {
  std::vector<std::string> names;
  for (TSNode unit : units) {
    const UnitName name = HOOKS.unit_name(unit, source);
    names.push_back(name.name + name.qualifier.value_or(""));
  }
  return names;
}

// Type arguments, annotations, qualifying scopes, comments and the `A this` receiver parameter all
// drop out, and brackets after a parameter name count as dimensions: `int[][] z[]` gives
// int[][][].
TEST(JavaHooks, ParameterTypesInNames) {
  const std::string source =
      "class A {\n"
      "  void a(int n, String... rest) {}\n"
      "  void b(final @NonNull Map.Entry<K, V> e, String[] x, String y[], int[][] z[]) {}\n"
      "  void c(java.util.List<String> l, Outer<T>.Inner i, @A int @B [] arr) {}\n"
      "  void d(A this, int /* comment */ n) {}\n"
      "  <T> void e(T t, T... more) {}\n"
      "  void f() {}\n"
      "  A(int... xs) {}\n"
      "}\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  std::vector<TSNode> units = find_all(root, "method_declaration");
  // Constructors are appended after the methods, so the constructor's name comes last in the
  // expected list.
  for (TSNode constructor : find_all(root, "constructor_declaration")) units.push_back(constructor);
  const std::vector<std::string> expected = {
      "a(int, String...)",
      "b(Entry, String[], String[], int[][][])",
      "c(List, Inner, int[])",
      "d(int)",
      "e(T, T...)",
      "f()",
      "A(int...)",
  };
  EXPECT_EQ(names_of(units, source), expected);
}

TEST(JavaHooks, OddInputGivesTheNothingAnswers) {
  // The tree is parsed from valid text; the hooks cut node texts from a copy in which the
  // names marked `@@` are invalid UTF-8, as a file with broken bytes would give them.
  const std::string valid =
      "class A {\n"
      "  void m@@(int n) {}\n"
      "  void n(Str@@ing s, int k) {}\n"
      "  Runnable r@@ = () -> {};\n"
      "  Object o = call@@(() -> {}, () -> {});\n"
      "  Object p = new T@@(new Runnable() { public void run() {} }, new Runnable() {});\n"
      "}\n";
  // "\xFF\xFE" and "zz" are both two bytes, so every node offset taken from the parsed copy still
  // points at the same span in the broken copy.
  std::string source = valid;
  // The search resumes at the replaced spot; neither replacement contains "@@", so the loop moves
  // forward and ends.
  for (std::size_t at = source.find("@@"); at != std::string::npos; at = source.find("@@", at)) {
    source.replace(at, 2, "\xFF\xFE");
  }
  std::string parsed = valid;
  for (std::size_t at = parsed.find("@@"); at != std::string::npos; at = parsed.find("@@", at)) {
    parsed.replace(at, 2, "zz");
  }
  const auto tree = parse(parsed);
  const TSNode root = ts_tree_root_node(tree.get());
  const std::vector<TSNode> methods = find_all(root, "method_declaration");
  // m, n and the anonymous Runnable's run are the three methods; the field initializers hold
  // lambdas, not methods.
  ASSERT_EQ(methods.size(), 3u);
  const UnitName broken = HOOKS.unit_name(methods[0], source);
  EXPECT_EQ(broken.name, "<anonymous>");
  EXPECT_EQ(broken.qualifier, std::nullopt);
  EXPECT_EQ(broken.origin, NameOrigin::Anonymous);
  // Only the parameter whose type holds broken bytes drops out of the list, while the method keeps
  // its name and its readable parameter.
  EXPECT_EQ(names_of({methods[1]}, source), std::vector<std::string>{"n(int)"});
  // Both the field name r and the callee text call are broken, so no lambda finds an assigned or
  // positional name.
  for (TSNode lambda : find_all(root, "lambda_expression")) {
    EXPECT_EQ(HOOKS.unit_name(lambda, source).origin, NameOrigin::Anonymous);
  }
  const TSNode anonymous_body = find_all(root, "class_body").back();
  // The anonymous class body names no container because its callee text, T, is broken.
  EXPECT_EQ(HOOKS.container_name(anonymous_body, source), std::nullopt);
  EXPECT_EQ(HOOKS.container_name(root, source), std::nullopt);
  EXPECT_EQ(HOOKS.container_name(find_kind(root, "class_declaration"), parsed), "A");

  // Nodes of kinds the hooks do not expect, and the null node.
  const TSNode null_node{};
  // Every hook must give its nothing answer for the root, which is not a unit, call or jump, and
  // for the default-constructed null node.
  for (TSNode odd : {root, null_node}) {
    EXPECT_EQ(HOOKS.unit_name(odd, source).origin, NameOrigin::Anonymous);
    EXPECT_EQ(HOOKS.resolve_callee(odd), std::nullopt);
    EXPECT_EQ(HOOKS.container_name(odd, source), std::nullopt);
    EXPECT_FALSE(HOOKS.is_penalized_jump(odd, source));
    EXPECT_FALSE(HOOKS.call_reaches_unit(odd, methods[1], source));
    EXPECT_EQ(parameter_type(odd, source), std::nullopt);
    EXPECT_EQ(assigned_name(odd, source), std::nullopt);
    EXPECT_EQ(positional_name(odd, source), std::nullopt);
  }
  std::vector<TSNode> anchors;
  HOOKS.suppression_anchors(root, source, [&](TSNode anchor) { anchors.push_back(anchor); });
  // With nothing to climb, the root itself is the one anchor reported.
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].id, root.id);
  int parts = 0;
  HOOKS.if_parts(root, JAVA.compiled(), [&](const IfPart&) { ++parts; });
  EXPECT_EQ(parts, 0);
  EXPECT_EQ(HOOKS.unit_body(root, JAVA.compiled()), std::nullopt);

  // Bitwise, comparison, arithmetic, over-long and word operators are all left alone.
  for (std::string_view op : {"&", "|", "^", "==", "+", "&&&", "instanceof"}) {
    EXPECT_EQ(HOOKS.normalize_logical_operator(op), std::nullopt) << op;
  }
  EXPECT_EQ(&JAVA.spec().hooks, &HOOKS);
}

TEST(JavaHooks, ErrorNodesAndMissingParts) {
  // A parameter the parser cannot read, a static block without its block, a compact
  // constructor outside a record and a lambda outside every call.
  const std::string source =
      "class A {\n"
      "  void v(int a, String.. rest) { v(1); v(1, 2, 3); }\n"
      "  static\n"
      "}\n"
      "class B { B { } }\n";
  const auto tree = parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSNode method = find_kind(root, "method_declaration");
  ASSERT_FALSE(ts_node_is_null(method));
  // Whatever the parser made of it, the hooks answer without failing.
  const UnitName name = HOOKS.unit_name(method, source);
  EXPECT_EQ(name.name, "v");
  for (TSNode call : find_all(root, "method_invocation")) {
    (void)HOOKS.call_reaches_unit(call, method, source);
    // Both calls inside the broken method must still resolve to a callee.
    ASSERT_TRUE(HOOKS.resolve_callee(call).has_value());
  }
  // ERROR nodes only have to be answered without failing; their results are not checked.
  for (TSNode error : find_all(root, "ERROR")) {
    (void)parameter_type(error, source);
    (void)HOOKS.container_name(error, source);
  }
  const TSNode compact = find_kind(root, "compact_constructor_declaration");
  // The parser may not build a compact constructor outside a record, so the name is only checked
  // when one exists.
  if (!ts_node_is_null(compact)) {
    const UnitName compact_name = HOOKS.unit_name(compact, source);
    EXPECT_EQ(compact_name.name + compact_name.qualifier.value_or(""), "B()");
  }
}

TEST(JavaHooks, ScopeReceiversFollowTheLastContainer) {
  // No container gives only "this" as a receiver, allows bare calls and names no owner.
  const UnitScope outside = HOOKS.unit_scope(TSNode{}, "", std::nullopt);
  EXPECT_EQ(outside.receivers, std::vector<std::string>{"this"});
  EXPECT_TRUE(outside.bare_calls);
  EXPECT_EQ(outside.owner, std::nullopt);
  const UnitScope nested = HOOKS.unit_scope(TSNode{}, "", "Outer::Inner");
  // Only the last segment after "::" adds receivers: the segment itself and the segment followed
  // by ".this".
  EXPECT_EQ(nested.receivers, (std::vector<std::string>{"this", "Inner", "Inner.this"}));
  const UnitScope anonymous = HOOKS.unit_scope(TSNode{}, "", "Outer::List.of#0");
  // An anonymous container segment such as List.of#0 is used exactly as it stands.
  EXPECT_EQ(anonymous.receivers, (std::vector<std::string>{"this", "List.of#0", "List.of#0.this"}));
}

}  // namespace
}  // namespace marlox::java
