/*
 * Describes Go to the language-neutral core by listing which tree-sitter node kinds are units,
 * nesting scopes, ifs, controls, jumps, logical operators, groupings, calls and trivia, and which
 * field names hold names, bodies, conditions and operands. The tables are constexpr arrays in this
 * file, and SPEC holds views into them, so they live for the whole program. The else-if, else,
 * container and decoration slots are left empty, and Go-specific questions go to the GoHooks
 * instance bound through hooks.
 */
#include <array>

#include "marlox-lang-go/go.h"
#include "marlox-lang-go/go_hooks.h"

namespace marlox::go {
namespace {

// Each of these becomes a scored unit, so a func_literal inside a function is reported as its own
// unit.
constexpr std::array<std::string_view, 3> kUnits = {"function_declaration", "method_declaration",
                                                    "func_literal"};
// A func_literal also deepens nesting for the code it holds: an if inside a literal inside f adds
// 2 to f.
constexpr std::array<std::string_view, 1> kNesting = {"func_literal"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
constexpr std::array<std::string_view, 4> kControls = {
    "for_statement", "expression_switch_statement", "type_switch_statement", "select_statement"};
// What explanations call each control kind.
constexpr std::array<ExplainedControl, 4> kExplainedControls = {{
    ExplainedControl{"for_statement", IncrementKind::Loop},
    ExplainedControl{"expression_switch_statement", IncrementKind::Switch},
    ExplainedControl{"type_switch_statement", IncrementKind::Switch},
    ExplainedControl{"select_statement", IncrementKind::Switch},
}};
// Plain break and continue cost nothing; in the Go scoring cases only the labelled forms and goto
// add 1 each.
constexpr std::array<std::string_view, 2> kJumps = {"break_statement", "continue_statement"};
constexpr std::array<std::string_view, 1> kGotos = {"goto_statement"};
// Every binary_expression is offered, including + and ==; the hooks' normalize_logical_operator
// keeps only the logical ones.
constexpr std::array<std::string_view, 1> kLogicals = {"binary_expression"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
// Conversions are listed as calls because the grammar can parse a call such as pkg.F[int](x) as a
// type conversion.
constexpr std::array<std::string_view, 2> kCalls = {"call_expression",
                                                    "type_conversion_expression"};
constexpr std::array<std::string_view, 1> kTrivia = {"comment"};
// The package clause is the preamble; a marker comment just after it applies to the <toplevel>
// pseudo-unit.
constexpr std::array<std::string_view, 1> kPreamble = {"package_clause"};
// Code in these fields is scored as header: a && b in a switch initializer adds 1 without the
// nesting of the cases.
constexpr std::array<std::string_view, 4> kHeaderFields = {"initializer", "condition", "value",
                                                           "alias"};

}  // namespace

// constinit makes both objects static-initialised, so other translation units can read them before
// main.
constinit const GoHooks HOOKS;

// Every view here points into the static arrays above; the field names are the Go grammar's fields
// for names, bodies, if parts and binary operands.
constinit const LanguageSpec SPEC{
    .name = "go",
    .units = kUnits,
    .containers = {},
    .nesting = kNesting,
    .ifs = kIfs,
    .else_ifs = {},
    .elses = {},
    .controls = kControls,
    .jumps = kJumps,
    .gotos = kGotos,
    .logicals = kLogicals,
    .grouping = kGrouping,
    .calls = kCalls,
    .trivia = kTrivia,
    .decorations = {},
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

}  // namespace marlox::go
