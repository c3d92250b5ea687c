/*
 * Tests the naming and position helpers of collect.h on hand-built units and small Go sources. The
 * last test compiles a minimal spec with container hooks and runs analyze end to end, so container
 * paths and per-container numbering are checked together.
 */
#include "marlox-core/collect.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "marlox-core/minimal_hooks_testing.h"
#include "marlox-core/naming.h"
#include "marlox-core/unit.h"
#include "marlox-lang-go/go_testing.h"

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox {
namespace {

// Sets only the three fields that disambiguate reads; every other field keeps its default.
Unit named(std::string name, std::optional<std::string> container, NameOrigin origin) {
  Unit unit;
  unit.name = std::move(name);
  unit.container = std::move(container);
  unit.origin = origin;
  return unit;
}

TEST(Disambiguate, NumbersRepeatedPositionalAndAnonymousNamesPerContainer) {
  std::vector<Unit> units = {
      named("<anonymous>", "A", NameOrigin::Anonymous),
      named("<anonymous>", "A", NameOrigin::Anonymous),
      named("<anonymous>", "B", NameOrigin::Anonymous),
      named("<anonymous>", std::nullopt, NameOrigin::Anonymous),
      named("<anonymous>", "A", NameOrigin::Anonymous),
      named("f", "A", NameOrigin::Declared),
      named("f", "A", NameOrigin::Declared),
      named("run#0", std::nullopt, NameOrigin::Positional),
      named("run#0", std::nullopt, NameOrigin::Assigned),
      named("run#0", std::nullopt, NameOrigin::Positional),
      named("<anonymous>~2", "A", NameOrigin::Anonymous),
  };
  // Per (container, name): the Anonymous units in A get <anonymous>, ~2 and then ~3, since the
  // ones in B and with no container count apart. Declared f repeats stay unnumbered. The Assigned
  // run#0 is not counted, so the second Positional one gets ~2. The existing <anonymous>~2 is its
  // own name and is left as is.
  disambiguate(units);
  const std::vector<std::string> expected = {
      "<anonymous>", "<anonymous>~2", "<anonymous>", "<anonymous>", "<anonymous>~3", "f",
      "f",           "run#0",         "run#0",       "run#0~2",     "<anonymous>~2"};
  ASSERT_EQ(units.size(), expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i].name, expected[i]) << i;
}

TEST(Collect, JoinContainer) {
  // An absent side yields the other side, both absent give no container, and both present are
  // joined with ::.
  EXPECT_EQ(join_container(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(join_container(std::nullopt, "T"), "T");
  EXPECT_EQ(join_container("Outer", std::nullopt), "Outer");
  EXPECT_EQ(join_container("Outer", "Inner"), "Outer::Inner");
}

TEST(Collect, LastLineOfANodeEndingAfterALineBreak) {
  const std::string source = "package p\n\nvar x = 1\n";
  const auto tree = go::testing::parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSPoint end = ts_node_end_point(root);
  // The source ends in a line break, so the root ends at column 0 of row 3, one past the last text
  // line.
  ASSERT_EQ(end.column, 0u);
  // An end at column 0 counts as the line before, so the 1-based result equals the 0-based end
  // row, 3, and a larger floor such as 10 wins.
  EXPECT_EQ(last_line(root, 1), end.row);
  EXPECT_EQ(last_line(root, 10), 10u);
  const TSNode var = go::testing::find_kind(root, "var_declaration");
  EXPECT_EQ(last_line(var, 1), 3u);
}

TEST(Collect, DeclarationRowSkipsCommentsAndDecorations) {
  static constexpr std::array<std::string_view, 1> kDecorations = {"expression_statement"};
  LanguageSpec spec = testing::minimal_spec();
  spec.decorations = kDecorations;
  auto result = compile(spec, tree_sitter_go());
  const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source =
      "package p\nfunc f() {\n\t// one\n\t/* two */\n\tg()\n\tx := 1\n}\nfunc h() {\n\t// "
      "only\n}\n";
  const auto tree = go::testing::parse(source, compiled);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSNode statements = go::testing::find_kind(root, "statement_list");
  // Rows are 0-based, with the comments on 2 and 3, g() on 4 and x := 1 on 5. Only this spec
  // treats expression_statement as a decoration, so Go's own compiled language stops at g().
  EXPECT_EQ(declaration_row(statements, compiled), 5u);           // x := 1
  EXPECT_EQ(declaration_row(statements, go::GO.compiled()), 4u);  // g()
  const TSNode function = go::testing::find_kind(root, "function_declaration");
  EXPECT_EQ(declaration_row(function, compiled), 1u);  // the func keyword
  const TSNode comment = go::testing::find_kind(root, "comment");
  EXPECT_EQ(declaration_row(comment, compiled), 2u);  // no children
}

// Var specs and keyed elements act as named containers, literal values as unnamed ones.
class ContainerHooks final : public testing::MinimalHooks {
 public:
  // Keyed elements are named by their key field and everything else by its name field. A node
  // without that field, such as literal_value, gives no name and adds no step to the path. When
  // node_text gives nothing, ? is used.
  std::optional<std::string> container_name(TSNode container,
                                            std::string_view source) const override {
    const char* field =
        std::string_view(ts_node_type(container)) == "keyed_element" ? "key" : "name";
    const TSNode name = ts_node_child_by_field_name(container, field, std::strlen(field));
    if (ts_node_is_null(name)) return std::nullopt;
    return std::string(node_text(name, source).value_or("?"));
  }
};

TEST(Collect, ContainerPathsAndDisambiguationPerContainer) {
  static constexpr std::array<std::string_view, 1> kLiterals = {"func_literal"};
  static constexpr std::array<std::string_view, 3> kContainers = {"var_spec", "keyed_element",
                                                                  "literal_value"};
  const ContainerHooks hooks;
  LanguageSpec spec = testing::minimal_spec(hooks);
  spec.units = kLiterals;
  spec.containers = kContainers;
  auto result = compile(spec, tree_sitter_go());
  const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source =
      "package p\n\nvar Outer = M{\n\tInner: L{func() {}, func() {}},\n\tOther: func() {\n\t\tg := "
      "func() {}\n\t},\n}\n\nvar _ = func() {}\n";
  const auto tree = go::testing::parse(source, compiled);
  // With toplevel false there is no <toplevel> unit. The two literals under Outer::Inner are
  // numbered apart, the one under Other starts afresh, and the g literal in Other's body is absent
  // from the expected list.
  const auto units = analyze(tree.get(), source, compiled, false);
  std::vector<std::string> names;
  names.reserve(units.size());
  for (const Unit& unit : units) names.push_back(qualified_name(unit));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Outer::Inner::<anonymous>", "Outer::Inner::<anonymous>~2",
                                      "Outer::Other::<anonymous>", "_::<anonymous>"}));
}

}  // namespace
}  // namespace marlox
