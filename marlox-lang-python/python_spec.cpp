/*
 * Fills Python's LanguageSpec: which node kinds of the Python grammar act as units, containers,
 * nesting scopes, branches, other controls, logical operators, grouping, calls, trivia and
 * decorations, and which field names the generic rules read, with PythonHooks answering what the
 * table cannot.
 */
#include <array>

#include "marlox-lang-python/python.h"
#include "marlox-lang-python/python_hooks.h"

namespace marlox::python {
namespace {

// Classes are containers, not units: only functions and lambdas are units.
constexpr std::array<std::string_view, 2> kUnits = {"function_definition", "lambda"};
constexpr std::array<std::string_view, 1> kContainers = {"class_definition"};
// Comprehensions and generator expressions add nesting without being units of their own.
constexpr std::array<std::string_view, 6> kNesting = {
    "function_definition",      "lambda",
    "list_comprehension",       "set_comprehension",
    "dictionary_comprehension", "generator_expression"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
constexpr std::array<std::string_view, 1> kElseIfs = {"elif_clause"};
constexpr std::array<std::string_view, 1> kElses = {"else_clause"};
constexpr std::array<std::string_view, 5> kControls = {"conditional_expression", "match_statement",
                                                       "for_statement", "while_statement",
                                                       "except_clause"};
// What explanations call each control kind.
constexpr std::array<ExplainedControl, 5> kExplainedControls = {{
    ExplainedControl{"conditional_expression", IncrementKind::Ternary},
    ExplainedControl{"match_statement", IncrementKind::Switch},
    ExplainedControl{"for_statement", IncrementKind::Loop},
    ExplainedControl{"while_statement", IncrementKind::Loop},
    ExplainedControl{"except_clause", IncrementKind::Catch},
}};
constexpr std::array<std::string_view, 1> kLogicals = {"boolean_operator"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
constexpr std::array<std::string_view, 1> kCalls = {"call"};
constexpr std::array<std::string_view, 1> kTrivia = {"comment"};
constexpr std::array<std::string_view, 1> kDecorations = {"decorator"};
constexpr std::array<std::string_view, 1> kHeaderFields = {"value"};

}  // namespace

// Constant-initialised so that SPEC, which holds a reference to it, can be constinit too.
constinit const PythonHooks HOOKS;

// Jumps, gotos, preamble kinds and optional kinds are left empty, and the else body is read
// through the same `body` field as unit bodies.
constinit const LanguageSpec SPEC{
    .name = "python",
    .units = kUnits,
    .containers = kContainers,
    .nesting = kNesting,
    .ifs = kIfs,
    .else_ifs = kElseIfs,
    .elses = kElses,
    .controls = kControls,
    .jumps = {},
    .gotos = {},
    .logicals = kLogicals,
    .grouping = kGrouping,
    .calls = kCalls,
    .trivia = kTrivia,
    .decorations = kDecorations,
    .preamble = {},
    .name_field = "name",
    .body_field = "body",
    .condition_field = "condition",
    .consequence_field = "consequence",
    .alternative_field = "alternative",
    .left_field = "left",
    .right_field = "right",
    .operator_field = "operator",
    .header_fields = kHeaderFields,
    .else_body_field = "body",
    .hooks = HOOKS,
    .optional_kinds = {},
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::python
