#include <array>

#include "marlox-lang-java/java.h"
#include "marlox-lang-java/java_hooks.h"

namespace marlox::java {
namespace {

constexpr std::array<std::string_view, 5> kUnits = {"method_declaration", "constructor_declaration",
                                                    "compact_constructor_declaration",
                                                    "lambda_expression", "static_initializer"};
constexpr std::array<std::string_view, 6> kContainers = {
    "class_declaration",  "interface_declaration",       "enum_declaration",
    "record_declaration", "annotation_type_declaration", "class_body"};
constexpr std::array<std::string_view, 5> kNesting = {
    "method_declaration", "constructor_declaration", "compact_constructor_declaration",
    "lambda_expression", "static_initializer"};
constexpr std::array<std::string_view, 1> kIfs = {"if_statement"};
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
constexpr std::array<std::string_view, 2> kJumps = {"break_statement", "continue_statement"};
constexpr std::array<std::string_view, 1> kLogicals = {"binary_expression"};
constexpr std::array<std::string_view, 1> kGrouping = {"parenthesized_expression"};
constexpr std::array<std::string_view, 1> kCalls = {"method_invocation"};
constexpr std::array<std::string_view, 2> kTrivia = {"line_comment", "block_comment"};
constexpr std::array<std::string_view, 1> kDecorations = {"modifiers"};
constexpr std::array<std::string_view, 1> kPreamble = {"package_declaration"};
constexpr std::array<std::string_view, 4> kHeaderFields = {"condition", "init", "update", "value"};

// Where statements stand and what reaches out of them, for extraction suggestions.
constexpr std::array<std::string_view, 3> kExtractBlocks = {"block", "switch_block_statement_group",
                                                            "constructor_body"};
constexpr std::array<std::string_view, 5> kExtractFunctions = {
    "method_declaration", "constructor_declaration", "compact_constructor_declaration",
    "lambda_expression", "static_initializer"};
constexpr std::array<std::string_view, 4> kExtractLoops = {
    "for_statement", "enhanced_for_statement", "while_statement", "do_statement"};
constexpr std::array<std::string_view, 1> kExtractSwitches = {"switch_expression"};
constexpr std::array<std::string_view, 1> kExtractReturns = {"return_statement"};
constexpr std::array<std::string_view, 1> kExtractExits = {"explicit_constructor_invocation"};
constexpr std::array<std::string_view, 1> kExtractBreaks = {"break_statement"};
constexpr std::array<std::string_view, 1> kExtractContinues = {"continue_statement"};
constexpr std::array<std::string_view, 1> kExtractLabelled = {"labeled_statement"};
constexpr std::array<std::string_view, 1> kExtractLabels = {"identifier"};
constexpr std::array<std::string_view, 1> kExtractSwitchExits = {"yield_statement"};
constexpr std::array<std::string_view, 1> kExtractHeads = {"switch_label"};
constexpr std::array kExtractWords = {
    std::pair<std::string_view, std::string_view>{"if_statement", "if"},
    std::pair<std::string_view, std::string_view>{"for_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"enhanced_for_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"while_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"do_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"switch_expression", "switch"},
    std::pair<std::string_view, std::string_view>{"try_statement", "try"},
    std::pair<std::string_view, std::string_view>{"try_with_resources_statement", "try"},
    std::pair<std::string_view, std::string_view>{"synchronized_statement", "synchronized block"},
    std::pair<std::string_view, std::string_view>{"labeled_statement", "labelled statement"}};
constexpr ExtractionSpec kExtraction{
    .blocks = kExtractBlocks,
    .functions = kExtractFunctions,
    .loops = kExtractLoops,
    .switches = kExtractSwitches,
    .returns = kExtractReturns,
    .exits = kExtractExits,
    .breaks = kExtractBreaks,
    .continues = kExtractContinues,
    .labelled = kExtractLabelled,
    .labels = kExtractLabels,
    .levels = {},
    .switch_exits = kExtractSwitchExits,
    .heads = kExtractHeads,
    .words = kExtractWords,
};

}  // namespace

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
    .extraction = &kExtraction,
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::java
