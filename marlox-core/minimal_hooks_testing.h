/*
 * Builds a Go-shaped LanguageSpec for core tests, with hooks that override only the operations
 * Hooks requires. The shared MINIMAL_HOOKS instance and the constant kind lists all feed
 * minimal_spec, which fills every field by designated initializers. The lists are namespace-scope
 * constants, so a spec built from them may refer to them for the life of the program. Tests either
 * pass other hooks or copy the result and change single fields.
 */
#pragma once

// A language for tests of the core: Go's grammar with hooks that override only the
// required operations, so that every default of Hooks is in force.

#include <array>
#include <string>

#include "marlox-core/naming.h"
#include "marlox-core/spec.h"

namespace marlox::testing {

class MinimalHooks : public Hooks {
 public:
  std::string_view debug_name() const override { return "MinimalHooks"; }
  // Returns "&&" and "||" unchanged; any other operator of a binary_expression, such as "<" or
  // "+", gets nothing.
  std::optional<std::string_view> normalize_logical_operator(std::string_view op) const override {
    if (op == "&&" || op == "||") return op;
    return std::nullopt;
  }
  // Reads the call's "function" field (8 is the length of that name). A call without that field
  // gives nothing; otherwise the Callee holds the function node with its first member empty.
  std::optional<Callee> resolve_callee(TSNode call) const override {
    const TSNode function = ts_node_child_by_field_name(call, "function", 8);
    if (ts_node_is_null(function)) return std::nullopt;
    return Callee{std::nullopt, function};
  }
  // A "name" field whose text is valid UTF-8 gives a declared name. A missing field, or text that
  // node_text refuses, falls back to "<anonymous>".
  UnitName unit_name(TSNode unit, std::string_view source) const override {
    const TSNode name = ts_node_child_by_field_name(unit, "name", 4);
    if (!ts_node_is_null(name)) {
      if (const auto text = node_text(name, source)) {
        return {std::string(*text), std::nullopt, NameOrigin::Declared};
      }
    }
    return {"<anonymous>", std::nullopt, NameOrigin::Anonymous};
  }
  // Ignores all its arguments and returns the same value for every unit.
  UnitScope unit_scope(TSNode, std::string_view, std::optional<std::string_view>) const override {
    return {{}, std::nullopt, true};
  }
  // The unit node itself is the only suppression anchor.
  void suppression_anchors(TSNode unit, std::string_view,
                           FunctionRef<void(TSNode)> visit) const override {
    visit(unit);
  }
};

// The default hooks of minimal_spec, shared by every spec built without other hooks.
inline const MinimalHooks MINIMAL_HOOKS;

// Only Go function and method declarations count as units; func_literal is not listed.
inline constexpr std::array<std::string_view, 2> kMinimalUnits = {"function_declaration",
                                                                  "method_declaration"};
inline constexpr std::array<std::string_view, 1> kMinimalIfs = {"if_statement"};
inline constexpr std::array<std::string_view, 1> kMinimalControls = {"for_statement"};
inline constexpr std::array<std::string_view, 1> kMinimalJumps = {"break_statement"};
inline constexpr std::array<std::string_view, 1> kMinimalLogicals = {"binary_expression"};
inline constexpr std::array<std::string_view, 1> kMinimalGrouping = {"parenthesized_expression"};
inline constexpr std::array<std::string_view, 1> kMinimalCalls = {"call_expression"};
inline constexpr std::array<std::string_view, 1> kMinimalTrivia = {"comment"};

// Go kinds under the minimal hooks (or others); tests copy it and change single entries.
inline LanguageSpec minimal_spec(const Hooks& hooks = MINIMAL_HOOKS) {
  // Every list not set above is empty and else_body_field is nullopt. The field names are those of
  // the Go grammar's nodes.
  return LanguageSpec{
      .name = "minimal",
      .units = kMinimalUnits,
      .containers = {},
      .nesting = {},
      .ifs = kMinimalIfs,
      .else_ifs = {},
      .elses = {},
      .controls = kMinimalControls,
      .jumps = kMinimalJumps,
      .gotos = {},
      .logicals = kMinimalLogicals,
      .grouping = kMinimalGrouping,
      .calls = kMinimalCalls,
      .trivia = kMinimalTrivia,
      .decorations = {},
      .preamble = {},
      .name_field = "name",
      .body_field = "body",
      .condition_field = "condition",
      .consequence_field = "consequence",
      .alternative_field = "alternative",
      .left_field = "left",
      .right_field = "right",
      .operator_field = "operator",
      .header_fields = {},
      .else_body_field = std::nullopt,
      .hooks = hooks,
      .optional_kinds = {},
  };
}

}  // namespace marlox::testing
