/*
 * Tests that analysis of Go source with explanation switched on records each increment with its
 * position, amount, nesting share, kind and detail. `listed` turns a unit's increments into
 * `Expected` values, so whole lists compare at once, and `PrintTo` makes failures readable.
 * Parameterized cases each parse to a single unit, and their increments must also add up to its
 * score. The other tests check the top-level unit, that explanation changes nothing but the
 * increments, and that a control's name comes from its language's table.
 */
#include "marlox-core/explain.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "marlox-core/collect.h"
#include "marlox-core/minimal_hooks_testing.h"
#include "marlox-lang-go/go_testing.h"

// The Go grammar, needed to compile a spec directly in the table test.
extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox {
namespace {

// An increment written as line, column, increment, nesting, kind name and detail.
struct Expected {
  std::uint32_t line;
  std::uint32_t column;
  std::uint32_t increment;
  std::uint32_t nesting;
  // Filled from `increment_kind_name`, so it views a static string; the defaulted equality
  // compares text, not pointers.
  std::string_view kind;
  std::string detail = {};

  // Member-wise, so a missing or wrong detail fails just like a wrong position.
  bool operator==(const Expected&) const = default;
};

// Lets googletest print an `Expected` as "line:column +increment nesting n kind detail", with the
// detail and its space only when present.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.line << ":" << e.column << " +" << e.increment << " nesting " << e.nesting << " "
      << e.kind << (e.detail.empty() ? "" : " ") << e.detail;
}

// Keeps the unit's order, so a comparison also checks that increments are listed in source order.
std::vector<Expected> listed(const Unit& unit) {
  std::vector<Expected> out;
  for (const Increment& i : unit.increments) {
    out.push_back(
        {i.line, i.column, i.increment, i.nesting, increment_kind_name(i.kind), i.detail});
  }
  return out;
}

// Adds only the amounts; the nesting share is already included in each amount.
std::uint32_t sum(const Unit& unit) {
  return std::accumulate(
      unit.increments.begin(), unit.increments.end(), std::uint32_t{0},
      [](std::uint32_t total, const Increment& i) { return total + i.increment; });
}

std::vector<Unit> explained(std::string_view source) {
  const auto tree = go::testing::parse(source);
  // The last argument turns explanation on; without it the increments stay empty.
  return analyze(tree.get(), source, go::GO.compiled(), true, true);
}

struct Case {
  std::string name;
  std::string source;  // after "package p\n", so the first line of a case is line 2
  std::vector<Expected> increments;
};

class GoExplanation : public ::testing::TestWithParam<Case> {};

// The only unit of each case, and its increments in source order.
TEST_P(GoExplanation, ListsEveryIncrement) {
  // Each case's source is prefixed with the package clause, which shifts every line number by one.
  const std::vector<Unit> units = explained("package p\n" + GetParam().source);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(listed(units[0]), GetParam().increments);
  // The increments must account for the whole score: in "if_inside_for" the loop adds 1 and the if
  // adds 1 + 1 for nesting, giving 3.
  EXPECT_EQ(sum(units[0]), units[0].score);
}

// Each case name becomes the test's name. Columns count bytes, so a tab is one column: the loop in
// "if_inside_for" sits at column 2. The if of the func literal counts in f at nesting 1. A
// labelled break counts but a plain one does not. `u.walk()` is not recursion. An else-if adds a
// flat 1 with nesting 0, even inside deep nesting.
INSTANTIATE_TEST_SUITE_P(
    ScoringRuleExamples, GoExplanation,
    ::testing::Values(Case{"no_branches", "func f() {\n\tg()\n}\n", {}},
                      Case{"if_inside_for",
                           "func f() {\n\tfor i := 0; i < n; i++ {\n\t\tif a {\n\t\t}\n\t}\n}\n",
                           {{3, 2, 1, 0, "loop"}, {4, 3, 2, 1, "if"}}},
                      Case{"if_else_if_else_with_if_in_else_if",
                           "func f() {\n"
                           "\tif a {\n"
                           "\t} else if b {\n"
                           "\t\tif c {\n"
                           "\t\t}\n"
                           "\t} else {\n"
                           "\t}\n"
                           "}\n",
                           {{3, 2, 1, 0, "if"},
                            {4, 4, 1, 0, "else_if"},
                            {5, 3, 2, 1, "if"},
                            {7, 4, 1, 0, "else"}}},
                      Case{"lambda_holding_an_if",
                           "func f() {\n\tg := func() {\n\t\tif a {\n\t\t}\n\t}\n\tg()\n}\n",
                           {{4, 3, 2, 1, "if"}}},
                      Case{"labelled_break_in_a_loop",
                           "func f() {\nouter:\n\tfor {\n\t\tbreak outer\n\t\tbreak\n\t}\n}\n",
                           {{4, 2, 1, 0, "loop"}, {5, 3, 1, 0, "jump_to_label"}}},
                      Case{"calls_itself_twice",
                           "func f(n int) int {\n\treturn f(n-1) + f(n-2)\n}\n",
                           {{3, 9, 1, 0, "recursion", "f"}, {3, 18, 1, 0, "recursion", "f"}}},
                      Case{"recursion_through_the_receiver",
                           "func (t *T) walk() {\n\tt.walk()\n\tu.walk()\n}\n",
                           {{3, 4, 1, 0, "recursion", "walk"}}},
                      Case{"mixed_operators_one_per_run",
                           "func f() {\n\t_ = a && b || c\n\t_ = a && (b || c) && d\n}\n",
                           {{3, 8, 1, 0, "logical_sequence", "&&"},
                            {3, 13, 1, 0, "logical_sequence", "||"},
                            {4, 8, 1, 0, "logical_sequence", "&&"},
                            {4, 14, 1, 0, "logical_sequence", "||"},
                            {4, 20, 1, 0, "logical_sequence", "&&"}}},
                      Case{"negation_starts_its_own_sequence_listed_in_source_order",
                           "func f() {\n\t_ = !(a && b) && c\n}\n",
                           {{3, 10, 1, 0, "logical_sequence", "&&"},
                            {3, 16, 1, 0, "logical_sequence", "&&"}}},
                      Case{"switches_and_goto",
                           "func f() {\n"
                           "\tswitch x {\n"
                           "\tcase 1:\n"
                           "\t\tselect {\n"
                           "\t\t}\n"
                           "\t}\n"
                           "\tswitch y.(type) {\n"
                           "\t}\n"
                           "\tgoto end\n"
                           "end:\n"
                           "}\n",
                           {{3, 2, 1, 0, "switch"},
                            {5, 3, 2, 1, "switch"},
                            {8, 2, 1, 0, "switch"},
                            {10, 2, 1, 0, "goto"}}},
                      Case{"else_if_chain_stays_flat_and_deep_nesting",
                           "func f() {\n"
                           "\tfor {\n"
                           "\t\tif a {\n"
                           "\t\t\tif b {\n"
                           "\t\t\t} else if c && d {\n"
                           "\t\t\t} else if e {\n"
                           "\t\t\t}\n"
                           "\t\t}\n"
                           "\t}\n"
                           "}\n",
                           {{3, 2, 1, 0, "loop"},
                            {4, 3, 2, 1, "if"},
                            {5, 4, 3, 2, "if"},
                            {6, 6, 1, 0, "else_if"},
                            {6, 16, 1, 0, "logical_sequence", "&&"},
                            {7, 6, 1, 0, "else_if"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The func literal bound to `f` becomes a unit of its own, while the logical operators of the
// package-level `var`s go to the "<toplevel>" unit. Column 11 is the operator in "var a = x && y".
TEST(Explain, ToplevelIsExplainedAndUnitsKeepTheirOwn) {
  const std::vector<Unit> units = explained(
      "package p\n"
      "var a = x && y\n"
      "var f = func() {\n"
      "\tif b {\n"
      "\t}\n"
      "}\n"
      "var c = p || q\n");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(listed(units[0]), (std::vector<Expected>{{4, 2, 1, 0, "if"}}));
  EXPECT_EQ(units[1].name, "<toplevel>");
  EXPECT_EQ(listed(units[1]), (std::vector<Expected>{{2, 11, 1, 0, "logical_sequence", "&&"},
                                                     {7, 11, 1, 0, "logical_sequence", "||"}}));
}

TEST(Explain, NothingIsRecordedWithoutBeingAsked) {
  const std::string source = "package p\nfunc f() {\n\tif a && b {\n\t}\n}\nvar v = a || b\n";
  const auto tree = go::testing::parse(source);
  // Without the fifth argument no increments are recorded, yet the score is still computed.
  std::vector<Unit> plain = analyze(tree.get(), source, go::GO.compiled(), true);
  std::vector<Unit> with = analyze(tree.get(), source, go::GO.compiled(), true, true);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(with.size(), 2u);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_TRUE(plain[i].increments.empty());
    EXPECT_FALSE(with[i].increments.empty());
    EXPECT_EQ(sum(with[i]), plain[i].score);
    with[i].increments.clear();
    // Once its increments are cleared, the explained unit must equal the plain one field for
    // field.
    EXPECT_EQ(with[i], plain[i]);  // explaining changes nothing else
  }
}

// A control is named by its language's table; one the table leaves out is a "control".
TEST(Explain, ControlsAreNamedByTheirLanguagesTable) {
  // A single entry that names `for_statement` a loop.
  static constexpr std::array<ExplainedControl, 1> kLoops = {
      {{"for_statement", IncrementKind::Loop}}};
  LanguageSpec spec = testing::minimal_spec();
  const std::string source = "package p\nfunc f() {\n\tfor {\n\t}\n}\n";
  const auto tree = go::testing::parse(source);
  // The empty table leaves the for statement unnamed, so it is reported as "control"; with
  // `kLoops` it is "loop".
  for (const auto& [table, name] : {std::pair{std::span<const ExplainedControl>{}, "control"},
                                    std::pair{std::span<const ExplainedControl>{kLoops}, "loop"}}) {
    spec.explained_controls = table;
    auto result = compile(spec, tree_sitter_go());
    // `std::get` throws if compile returned errors instead of a compiled language, which ends the
    // test.
    const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
    const std::vector<Unit> units = analyze(tree.get(), source, compiled, false, true);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(listed(units[0]), (std::vector<Expected>{{3, 2, 1, 0, name}})) << name;
  }
}

}  // namespace
}  // namespace marlox
