/*
 * Declares the Java table for the core: which tree-sitter node kinds are units, containers,
 * branches, loops, jumps, logical operators, calls and trivia, and which field names lead to
 * names, bodies, conditions and operands. What the table cannot express is left to the JavaHooks
 * instance it binds. HOOKS and SPEC are constinit, so both are initialized before any dynamic
 * initialization runs, and SPEC holds HOOKS by reference.
 */
#include <array>

#include "marlox-lang-java/java.h"
#include "marlox-lang-java/java_hooks.h"

namespace marlox::java {
namespace {

// Lambdas and static initializers are scored as units of their own, alongside methods and
// constructors.
constexpr std::array<std::string_view, 5> kUnits = {"method_declaration", "constructor_declaration",
                                                    "compact_constructor_declaration",
                                                    "lambda_expression", "static_initializer"};
// class_body is listed so that the body of an anonymous class also acts as a container.
constexpr std::array<std::string_view, 6> kContainers = {
    "class_declaration",  "interface_declaration",       "enum_declaration",
    "record_declaration", "annotation_type_declaration", "class_body"};
// Lists the same five kinds as kUnits, so each kind of unit also counts as nesting.
constexpr std::array<std::string_view, 5> kNesting = {
    "method_declaration", "constructor_declaration", "compact_constructor_declaration",
    "lambda_expression", "static_initializer"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
// Must hold the same seven kinds as kExplainedControls, which gives each of them a name in
// explanations.
constexpr std::array<std::string_view, 7> kControls = {
    "ternary_expression", "switch_expression", "for_statement", "enhanced_for_statement",
    "while_statement",    "do_statement",      "catch_clause"};
// What explanations call each control kind.
constexpr std::array<ExplainedControl, 7> kExplainedControls = {{
    ExplainedControl{"ternary_expression", IncrementKind::Ternary},
    ExplainedControl{"switch_expression", IncrementKind::Switch},
    ExplainedControl{"for_statement", IncrementKind::Loop},
    ExplainedControl{"enhanced_for_statement", IncrementKind::Loop},
    ExplainedControl{"while_statement", IncrementKind::Loop},
    ExplainedControl{"do_statement", IncrementKind::Loop},
    ExplainedControl{"catch_clause", IncrementKind::Catch},
}};
// Which of these jumps actually adds to the score is decided by JavaHooks::is_penalized_jump.
constexpr std::array<std::string_view, 2> kJumps = {"break_statement", "continue_statement"};
// binary_expression covers every binary operator; normalize_logical_operator picks out the logical
// ones, and the tests show that &, |, ^, == and + are rejected.
constexpr std::array<std::string_view, 1> kLogicals = {"binary_expression"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
constexpr std::array<std::string_view, 1> kCalls = {"method_invocation"};
constexpr std::array<std::string_view, 2> kTrivia = {"line_comment", "block_comment"};
constexpr std::array<std::string_view, 1> kDecorations = {"modifiers"};
constexpr std::array<std::string_view, 1> kPreamble = {"package_declaration"};
// The condition, init, update and value fields of control statements.
constexpr std::array<std::string_view, 4> kHeaderFields = {"condition", "init", "update", "value"};

}  // namespace

// HOOKS is defined before SPEC because SPEC binds a reference to it.
constinit const JavaHooks HOOKS;

constinit const LanguageSpec SPEC{
    .name = "java",
    .units = kUnits,
    .containers = kContainers,
    .nesting = kNesting,
    .ifs = kIfs,
    .else_ifs = {},
    .elses = {},
    .controls = kControls,
    .jumps = kJumps,
    .gotos = {},
    .logicals = kLogicals,
    .grouping = kGrouping,
    .calls = kCalls,
    .trivia = kTrivia,
    .decorations = kDecorations,
    .preamble = kPreamble,
    .name_field = "name",
    .body_field = "body",
    .condition_field = "condition",
    .consequence_field = "consequence",
    .alternative_field = "alternative",
    .left_field = "left",
    .right_field = "right",
    .operator_field = "operator",
    .header_fields = kHeaderFields,
    .else_body_field = std::nullopt,
    .hooks = HOOKS,
    .optional_kinds = {},
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::java
