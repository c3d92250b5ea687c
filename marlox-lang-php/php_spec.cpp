/*
 * Describes PHP to the shared analyzer as tables of tree-sitter node kinds and field names, one
 * table for each role the spec knows (units, containers, branches, loops, jumps, logical
 * operators, calls and trivia). Field names tell the core where a node keeps its name, body,
 * condition and operands. SPEC refers to HOOKS, so PHP's special cases travel with the tables.
 */
#include <array>

#include "marlox-lang-php/php.h"
#include "marlox-lang-php/php_hooks.h"

namespace marlox::php {
namespace {

// These kinds are also the nesting kinds, so a closure inside a function or method adds a level of
// nesting.
constexpr std::array<std::string_view, 5> kUnits = {
    "function_definition", "method_declaration", "anonymous_function",
    "anonymous_function_creation_expression", "arrow_function"};
constexpr std::array<std::string_view, 4> kContainers = {
    "class_declaration", "interface_declaration", "trait_declaration", "enum_declaration"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
constexpr std::array<std::string_view, 1> kElseIfs = {"else_if_clause"};
constexpr std::array<std::string_view, 1> kElses = {"else_clause"};
// The order matches kExplainedControls below, which pairs each of these eight kinds with how
// explanations describe it; match_expression is reported as a switch.
constexpr std::array<std::string_view, 8> kControls = {
    "conditional_expression", "switch_statement", "match_expression", "for_statement",
    "foreach_statement",      "while_statement",  "do_statement",     "catch_clause"};
// What explanations call each control kind.
constexpr std::array<ExplainedControl, 8> kExplainedControls = {{
    ExplainedControl{"conditional_expression", IncrementKind::Ternary},
    ExplainedControl{"switch_statement", IncrementKind::Switch},
    ExplainedControl{"match_expression", IncrementKind::Switch},
    ExplainedControl{"for_statement", IncrementKind::Loop},
    ExplainedControl{"foreach_statement", IncrementKind::Loop},
    ExplainedControl{"while_statement", IncrementKind::Loop},
    ExplainedControl{"do_statement", IncrementKind::Loop},
    ExplainedControl{"catch_clause", IncrementKind::Catch},
}};
// Both kinds are checked against their level by PhpHooks::is_penalized_jump.
constexpr std::array<std::string_view, 2> kJumps = {"break_statement", "continue_statement"};
constexpr std::array<std::string_view, 1> kGotos = {"goto_statement"};
constexpr std::array<std::string_view, 1> kLogicals = {"binary_expression"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
constexpr std::array<std::string_view, 3> kCalls = {
    "function_call_expression", "member_call_expression", "scoped_call_expression"};
constexpr std::array<std::string_view, 1> kTrivia = {"comment"};
constexpr std::array<std::string_view, 1> kDecorations = {"attribute_list"};
constexpr std::array<std::string_view, 1> kPreamble = {"php_tag"};
// These are the three parts of a for loop's header.
constexpr std::array<std::string_view, 3> kHeaderFields = {"condition", "initialize", "update"};
// The closure kind of older grammars, which call closures anonymous_function only now.
constexpr std::array<std::string_view, 1> kOptionalKinds = {
    "anonymous_function_creation_expression"};

}  // namespace

// HOOKS is constinit because SPEC holds a reference to it and both must be initialized at compile
// time, so static initialization order cannot matter.
constinit const PhpHooks HOOKS;

// The if consequence and the else body both use the "body" field.
constinit const LanguageSpec SPEC{
    .name = "php",
    .units = kUnits,
    .containers = kContainers,
    .nesting = kUnits,
    .ifs = kIfs,
    .else_ifs = kElseIfs,
    .elses = kElses,
    .controls = kControls,
    .jumps = kJumps,
    .gotos = kGotos,
    .logicals = kLogicals,
    .grouping = kGrouping,
    .calls = kCalls,
    .trivia = kTrivia,
    .decorations = kDecorations,
    .preamble = kPreamble,
    .name_field = "name",
    .body_field = "body",
    .condition_field = "condition",
    .consequence_field = "body",
    .alternative_field = "alternative",
    .left_field = "left",
    .right_field = "right",
    .operator_field = "operator",
    .header_fields = kHeaderFields,
    .else_body_field = "body",
    .hooks = HOOKS,
    .optional_kinds = kOptionalKinds,
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::php
