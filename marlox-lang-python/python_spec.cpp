#include <array>

#include "marlox-lang-python/python.h"
#include "marlox-lang-python/python_hooks.h"

namespace marlox::python {
namespace {

constexpr std::array<std::string_view, 2> kUnits = {"function_definition", "lambda"};
constexpr std::array<std::string_view, 1> kContainers = {"class_definition"};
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

// Where statements stand and what reaches out of them, for extraction suggestions.
constexpr std::array<std::string_view, 1> kExtractBlocks = {"block"};
constexpr std::array<std::string_view, 2> kExtractFunctions = {"function_definition", "lambda"};
constexpr std::array<std::string_view, 2> kExtractLoops = {"for_statement", "while_statement"};
constexpr std::array<std::string_view, 1> kExtractReturns = {"return_statement"};
constexpr std::array<std::string_view, 1> kExtractExits = {"yield"};
constexpr std::array<std::string_view, 1> kExtractBreaks = {"break_statement"};
constexpr std::array<std::string_view, 1> kExtractContinues = {"continue_statement"};
constexpr std::array kExtractWords = {
    std::pair<std::string_view, std::string_view>{"if_statement", "if"},
    std::pair<std::string_view, std::string_view>{"for_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"while_statement", "loop"},
    std::pair<std::string_view, std::string_view>{"try_statement", "try"},
    std::pair<std::string_view, std::string_view>{"with_statement", "with"},
    std::pair<std::string_view, std::string_view>{"match_statement", "match"}};
constexpr ExtractionSpec kExtraction{
    .blocks = kExtractBlocks,
    .functions = kExtractFunctions,
    .loops = kExtractLoops,
    .switches = {},
    .returns = kExtractReturns,
    .exits = kExtractExits,
    .breaks = kExtractBreaks,
    .continues = kExtractContinues,
    .labelled = {},
    .labels = {},
    .levels = {},
    .switch_exits = {},
    .heads = {},
    .words = kExtractWords,
};

}  // namespace

constinit const PythonHooks HOOKS;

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
    .extraction = &kExtraction,
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::python
