/*
 * Tests the walk against hand-made language specs on the Go grammar. Each test starts from the
 * minimal spec, gives node types a role (nesting, container, if, else, else-if, unit), compiles it
 * and parses Go source with the result. The helpers read back either a unit's score from analyze
 * or the parts that if_parts_by_fields emits for an if statement, so the same source can be
 * compared under different roles.
 */
#include "marlox-core/walk.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "marlox-core/collect.h"
#include "marlox-core/minimal_hooks_testing.h"
#include "marlox-lang-go/go_testing.h"

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox {
namespace {

// compile returns either the compiled language or SpecErrors; a failure is reported with the
// errors' text, and std::get then throws std::bad_variant_access, ending the test.
CompiledLanguage compile_spec(const LanguageSpec& spec) {
  auto result = compile(spec, tree_sitter_go());
  EXPECT_TRUE(std::holds_alternative<CompiledLanguage>(result))
      << std::get<SpecErrors>(result).to_string();
  return std::move(std::get<CompiledLanguage>(result));
}

// The top-level unit's score, or 0 when no unit has the top-level origin.
std::uint32_t toplevel_score(const std::string& source, const CompiledLanguage& compiled) {
  const auto tree = go::testing::parse(source, compiled);
  const auto units = analyze(tree.get(), source, compiled, true);
  for (const Unit& unit : units) {
    if (unit.origin == NameOrigin::Toplevel) return unit.score;
  }
  return 0;
}

// Expects exactly one unit and yields 0 when there is none, so a failing case still ends its test
// normally.
std::uint32_t unit_score(const std::string& source, const CompiledLanguage& compiled) {
  const auto tree = go::testing::parse(source, compiled);
  const auto units = analyze(tree.get(), source, compiled, false);
  EXPECT_EQ(units.size(), 1u);
  return units.empty() ? 0 : units[0].score;
}

// The parts an if-like node splits into, written as "Kind:node_type".
std::vector<std::string> parts_of(const std::string& source, const CompiledLanguage& compiled) {
  const auto tree = go::testing::parse(source, compiled);
  const TSNode node = go::testing::find_kind(ts_tree_root_node(tree.get()), "if_statement");
  std::vector<std::string> parts;
  if_parts_by_fields(node, compiled, [&](const IfPart& part) {
    // Indexed by the kind's enum value, so these names must follow the declaration order of the
    // part kinds.
    static constexpr const char* kNames[] = {"Condition", "Consequence", "ElseIf", "Else", "Plain"};
    std::string text = kNames[static_cast<int>(part.kind)];
    // A part without a node, such as the else of an empty block, is written with -.
    text.append(":").append(part.node ? ts_node_type(*part.node) : "-");
    parts.push_back(text);
  });
  return parts;
}

TEST(Walk, NestingFlagWinsOverRole) {
  static constexpr std::array<std::string_view, 1> kFor = {"for_statement"};
  LanguageSpec spec = testing::minimal_spec();
  spec.nesting = kFor;
  const CompiledLanguage compiled = compile_spec(spec);
  // With for_statement listed as nesting, the expected 2 is the if alone: 1 plus its nesting of 1
  // inside the for.
  EXPECT_EQ(unit_score("package p\nfunc f() {\n\tfor {\n\t\tif a {\n\t\t}\n\t}\n}\n", compiled),
            2u);
}

TEST(Walk, ToplevelOpensContainersAtTheirOwnNesting) {
  static constexpr std::array<std::string_view, 1> kLiteral = {"func_literal"};
  LanguageSpec spec = testing::minimal_spec();
  spec.nesting = kLiteral;
  const CompiledLanguage nesting_only = compile_spec(spec);
  spec.containers = kLiteral;
  const CompiledLanguage container_too = compile_spec(spec);
  const std::string source =
      "package p\nvar x = func() {\n\tif a {\n\t}\n}\nfunc f() { if b {} }\n";
  // As nesting only, the literal puts its if at nesting 1, adding 2 to the top-level score; as a
  // container too, the top-level walk opens it at its own nesting and the if adds 1. The if in f
  // is scored in f's unit in both.
  EXPECT_EQ(toplevel_score(source, nesting_only), 2u);
  EXPECT_EQ(toplevel_score(source, container_too), 1u);
}

TEST(Walk, IfPartsByFields) {
  static constexpr std::array<std::string_view, 1> kBlock = {"block"};
  static constexpr std::array<std::string_view, 1> kStatements = {"statement_list"};
  static constexpr std::array<std::string_view, 2> kIfAndStatements = {"if_statement",
                                                                       "statement_list"};
  LanguageSpec spec = testing::minimal_spec();
  const CompiledLanguage plain = compile_spec(spec);
  spec.elses = kBlock;
  const CompiledLanguage block_is_else = compile_spec(spec);
  spec.ifs = kIfAndStatements;
  const CompiledLanguage else_holds_if = compile_spec(spec);
  static constexpr std::array<std::string_view, 1> kIf = {"if_statement"};
  LanguageSpec clause_spec = testing::minimal_spec();
  clause_spec.ifs = kStatements;
  clause_spec.else_ifs = kIf;
  clause_spec.body_field = "consequence";
  const CompiledLanguage else_if_clause = compile_spec(clause_spec);

  const std::string full = "package p\nfunc f() {\n\tif a {\n\t} else {\n\t\tx()\n\t}\n}\n";
  const std::string empty_else = "package p\nfunc f() {\n\tif a {\n\t} else {\n\t}\n}\n";
  const std::string chained = "package p\nfunc f() {\n\tif a {\n\t} else if b {\n\t}\n}\n";
  using Parts = std::vector<std::string>;
  // Without an else role the alternative is emitted as Plain, whatever it is; with block as an
  // else, the part is what the block holds, its statement list, or nothing for an empty block;
  // with statement_list also an if, that list becomes an ElseIf.
  EXPECT_EQ(parts_of(full, plain),
            (Parts{"Condition:identifier", "Consequence:block", "Plain:block"}));
  EXPECT_EQ(parts_of(chained, plain),
            (Parts{"Condition:identifier", "Consequence:block", "Plain:if_statement"}));
  EXPECT_EQ(parts_of(full, block_is_else),
            (Parts{"Condition:identifier", "Consequence:block", "Else:statement_list"}));
  EXPECT_EQ(parts_of(empty_else, block_is_else),
            (Parts{"Condition:identifier", "Consequence:block", "Else:-"}));
  EXPECT_EQ(parts_of(full, else_holds_if),
            (Parts{"Condition:identifier", "Consequence:block", "ElseIf:statement_list"}));
  // An else-if clause gives its condition and body and nothing more.
  EXPECT_EQ(parts_of(chained, else_if_clause),
            (Parts{"Condition:identifier", "Consequence:block"}));
}

TEST(Walk, ScoresOfTheDefaultIfSplit) {
  static constexpr std::array<std::string_view, 1> kBlock = {"block"};
  LanguageSpec spec = testing::minimal_spec();
  spec.elses = kBlock;
  // Without unit kinds the literal is no unit, so its body is scored in the top-level code.
  spec.units = {};
  const CompiledLanguage compiled = compile_spec(spec);
  // Every block is an Else here. Met directly (the literal's body, the if's consequence)
  // a block adds 1; as the if's alternative it is the else part and adds 1; the if adds 1.
  EXPECT_EQ(toplevel_score("package p\nvar v = func() {\n\tif a {\n\t} else {\n\t\tx()\n\t}\n}\n",
                           compiled),
            1u + 1u + 1u + 1u);
}

}  // namespace
}  // namespace marlox
