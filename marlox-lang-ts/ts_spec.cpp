#include <array>

#include "marlox-lang-ts/ts.h"
#include "marlox-lang-ts/ts_hooks.h"

namespace marlox::ts {
namespace {

constexpr std::array<std::string_view, 7> kUnits = {
    "function_declaration", "generator_function_declaration",
    "function_expression",  "generator_function",
    "arrow_function",       "method_definition",
    "class_static_block"};
constexpr std::array<std::string_view, 8> kContainers = {"class_declaration",
                                                         "abstract_class_declaration",
                                                         "class",
                                                         "interface_declaration",
                                                         "enum_declaration",
                                                         "internal_module",
                                                         "module",
                                                         "object"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
constexpr std::array<std::string_view, 1> kElses = {"else_clause"};
constexpr std::array<std::string_view, 7> kControls = {
    "ternary_expression", "switch_statement", "for_statement", "for_in_statement",
    "while_statement",    "do_statement",     "catch_clause"};
// What explanations call each control kind.
constexpr std::array<ExplainedControl, 7> kExplainedControls = {{
    ExplainedControl{"ternary_expression", IncrementKind::Ternary},
    ExplainedControl{"switch_statement", IncrementKind::Switch},
    ExplainedControl{"for_statement", IncrementKind::Loop},
    ExplainedControl{"for_in_statement", IncrementKind::Loop},
    ExplainedControl{"while_statement", IncrementKind::Loop},
    ExplainedControl{"do_statement", IncrementKind::Loop},
    ExplainedControl{"catch_clause", IncrementKind::Catch},
}};
constexpr std::array<std::string_view, 2> kJumps = {"break_statement", "continue_statement"};
constexpr std::array<std::string_view, 1> kLogicals = {"binary_expression"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
constexpr std::array<std::string_view, 1> kCalls = {"call_expression"};
constexpr std::array<std::string_view, 1> kTrivia = {"comment"};
constexpr std::array<std::string_view, 1> kDecorations = {"decorator"};
constexpr std::array<std::string_view, 1> kPreamble = {"hash_bang_line"};
// The TSX grammar lacks the cast `<T>x` that the hooks look through in TypeScript.
constexpr std::array<std::string_view, 1> kOptional = {"type_assertion"};
// Valid TypeScript that the generated parse tables lack. Each row blanks tokens that carry
// no control flow, where the tree proves their context (see RepairGap).
constexpr std::array<std::string_view, 2> kVariance = {"in", "out"};
constexpr std::array<std::string_view, 1> kConstraint = {"extends"};
constexpr std::array<std::string_view, 1> kTypeKeyword = {"type"};
constexpr std::array<RepairGap, 3> kGaps = {{
    // Variance annotations: `interface Cache<in out K, out V>`, `type Eq<in A> = ...`.
    // `<out>` and `<out extends X>` name a parameter `out`.
    {.kind = "type_parameters",
     .place = GapPlace::ItemModifiers,
     .words = kVariance,
     .not_names = kConstraint},
    // A type-only re-export of a whole module: `export type * from "./x"`,
    // `export type * as ns from "./y"`.
    {.kind = "export_statement", .place = GapPlace::SecondWord, .words = kTypeKeyword, .next = "*"},
    // The type arguments of a tagged template: sql<{ id: string }>`SELECT ...`. Without an
    // error the grammar may end an arrow function's body before the template.
    {.kind = "type_arguments", .place = GapPlace::WholeNode, .next = "`", .silent_hint = ">`"},
}};
constexpr std::array<std::string_view, 6> kHeaderFields = {"condition", "value", "initializer",
                                                           "increment", "left",  "right"};

}  // namespace

constinit const TsHooks HOOKS;

constinit const LanguageSpec SPEC{
    .name = "typescript",
    .units = kUnits,
    .containers = kContainers,
    .nesting = kUnits,
    .ifs = kIfs,
    .else_ifs = {},
    .elses = kElses,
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
    .optional_kinds = kOptional,
    .gaps = kGaps,
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::ts
