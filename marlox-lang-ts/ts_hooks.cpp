#include "marlox-lang-ts/ts_hooks.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"

namespace marlox::ts {
namespace {

template <std::size_t N>
bool is_any_kind(TSNode node, const std::array<const char*, N>& kinds) {
  if (ts_node_is_null(node)) return false;
  const char* type = ts_node_type(node);
  for (const char* kind : kinds) {
    if (std::strcmp(type, kind) == 0) return true;
  }
  return false;
}

// Whether `child` stands under the field `name` of `parent`.
bool is_field(TSNode parent, std::string_view name, TSNode child) {
  const std::optional<TSNode> found = field(parent, name);
  return found && same_node(*found, child);
}

std::optional<std::string_view> field_text(TSNode node, std::string_view name,
                                           std::string_view source) {
  const std::optional<TSNode> child = field(node, name);
  if (!child) return std::nullopt;
  return node_text(*child, source);
}

std::optional<std::string> unquoted_field_text(TSNode node, std::string_view name,
                                               std::string_view source) {
  const std::optional<std::string_view> text = field_text(node, name, source);
  if (!text) return std::nullopt;
  return strip_quotes(*text);
}

// Kinds that count as functions among the arguments of a call; a call among them takes
// the place of a function too.
constexpr std::array<const char*, 8> kFunctionLikeArguments = {"arrow_function",
                                                               "method_definition",
                                                               "generator_function",
                                                               "class_static_block",
                                                               "function_expression",
                                                               "function_declaration",
                                                               "generator_function_declaration",
                                                               "call_expression"};

// Declarations, properties and assignments that name the value they bind.
constexpr std::array<const char*, 5> kBindings = {"pair", "variable_declarator",
                                                  "assignment_expression",
                                                  "public_field_definition", "export_statement"};

// Expressions that only wrap a value and hand its binding through.
constexpr std::array<const char*, 5> kWrappers = {"as_expression", "type_assertion",
                                                  "non_null_expression", "satisfies_expression",
                                                  "parenthesized_expression"};

// Statements and expressions a marker comment of the unit inside may stand before.
constexpr std::array<const char*, 12> kAnchorParents = {"pair",
                                                        "as_expression",
                                                        "type_assertion",
                                                        "export_statement",
                                                        "variable_declarator",
                                                        "lexical_declaration",
                                                        "variable_declaration",
                                                        "expression_statement",
                                                        "non_null_expression",
                                                        "satisfies_expression",
                                                        "public_field_definition",
                                                        "parenthesized_expression"};

// The nodes from the root down to one node, found in a single descent: tree-sitter finds
// a parent by descending from the root, so walking up step by step would repeat that work.
// Positions count from the root (0); the parent of position p is p - 1.
class Lineage {
 public:
  explicit Lineage(TSNode node) {
    TSNode current = ts_tree_root_node(node.tree);
    chain_.push_back(current);
    while (!same_node(current, node)) {
      current = ts_node_child_with_descendant(current, node);
      if (ts_node_is_null(current)) {
        chain_.assign(1, node);  // not found below the root: seen without surroundings
        return;
      }
      chain_.push_back(current);
    }
  }

  std::size_t last() const { return chain_.size() - 1; }
  TSNode at(std::size_t position) const { return chain_[position]; }

 private:
  std::vector<TSNode> chain_;
};

// Whether `node` is the only function-like argument among the named children of
// `arguments`.
bool is_sole_function_like_argument(TSNode arguments, TSNode node) {
  std::optional<TSNode> first;
  bool several = false;
  const std::uint32_t count = ts_node_named_child_count(arguments);
  for (std::uint32_t i = 0; i < count && !several; ++i) {
    const TSNode argument = ts_node_named_child(arguments, i);
    if (!is_any_kind(argument, kFunctionLikeArguments)) continue;
    several = first.has_value();
    if (!first) first = argument;
  }
  return !several && first && same_node(*first, node);
}

// The position of the call that hands the node at `at` its binding: an immediately invoked
// function, or the only function-like argument of a call.
std::optional<std::size_t> call_pass_through(const Lineage& lineage, std::size_t at) {
  if (at == 0) return std::nullopt;
  const TSNode node = lineage.at(at);
  const TSNode parent = lineage.at(at - 1);
  if (is_kind(parent, "call_expression")) {
    if (is_field(parent, "function", node)) return at - 1;
    return std::nullopt;
  }
  if (!is_kind(parent, "arguments") || at < 2) return std::nullopt;
  if (!is_kind(lineage.at(at - 2), "call_expression")) return std::nullopt;
  if (!is_sole_function_like_argument(parent, node)) return std::nullopt;
  return at - 2;
}

// The name that the binding `parent`, one of `kBindings`, gives to its child `current`.
std::optional<std::string> binding_name(TSNode parent, TSNode current, std::string_view source) {
  if (is_kind(parent, "pair")) {
    if (!is_field(parent, "value", current)) return std::nullopt;
    return unquoted_field_text(parent, "key", source);
  }
  if (is_kind(parent, "variable_declarator")) {
    if (!is_field(parent, "value", current)) return std::nullopt;
    const std::optional<TSNode> name = field(parent, "name");
    if (!name || !is_kind(*name, "identifier")) return std::nullopt;
    const std::optional<std::string_view> text = node_text(*name, source);
    if (!text) return std::nullopt;
    return std::string(*text);
  }
  if (is_kind(parent, "assignment_expression")) {
    if (!is_field(parent, "right", current)) return std::nullopt;
    const std::optional<std::string_view> text = field_text(parent, "left", source);
    if (!text) return std::nullopt;
    return compact(*text);
  }
  if (is_kind(parent, "public_field_definition")) {
    if (!is_field(parent, "value", current)) return std::nullopt;
    return unquoted_field_text(parent, "name", source);
  }
  if (is_kind(parent, "export_statement")) {
    if (!is_field(parent, "value", current)) return std::nullopt;
    return std::string("default");
  }
  return std::nullopt;
}

// Walks up from the last node of `lineage` to the binding that names it.
std::optional<std::string> context_name(const Lineage& lineage, std::string_view source) {
  std::size_t at = lineage.last();
  while (at > 0) {
    const TSNode parent = lineage.at(at - 1);
    if (is_any_kind(parent, kBindings)) return binding_name(parent, lineage.at(at), source);
    if (is_any_kind(parent, kWrappers)) {
      --at;
    } else if (is_kind(parent, "call_expression") || is_kind(parent, "arguments")) {
      const std::optional<std::size_t> call = call_pass_through(lineage, at);
      if (!call) return std::nullopt;
      at = *call;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A function passed to a call is named after the callee and its argument position.
std::optional<std::string> positional_name(const Lineage& lineage, std::string_view source) {
  const std::size_t at = lineage.last();
  if (at < 2) return std::nullopt;
  const TSNode arguments = lineage.at(at - 1);
  const TSNode call = lineage.at(at - 2);
  if (!is_kind(arguments, "arguments") || !is_kind(call, "call_expression")) {
    return std::nullopt;
  }
  const std::optional<TSNode> function = field(call, "function");
  if (!function || !(is_kind(*function, "identifier") || is_kind(*function, "member_expression"))) {
    return std::nullopt;
  }
  const std::optional<std::string_view> text = node_text(*function, source);
  const std::optional<std::uint32_t> position = named_position(arguments, lineage.at(at));
  if (!text || !position) return std::nullopt;
  return compact(*text) + "#" + std::to_string(*position);
}

// The position of the node a marker comment of the unit must stand next to.
std::size_t anchor_position(const Lineage& lineage, bool follow_calls) {
  std::size_t at = lineage.last();
  while (at > 0) {
    if (follow_calls) {
      if (const std::optional<std::size_t> call = call_pass_through(lineage, at)) {
        at = *call;
        continue;
      }
    }
    if (!is_any_kind(lineage.at(at - 1), kAnchorParents)) break;
    --at;
  }
  return at;
}

}  // namespace

std::optional<std::string_view> TsHooks::normalize_logical_operator(std::string_view op) const {
  if (op == "&&") return "&&";
  if (op == "||") return "||";
  return std::nullopt;
}

bool TsHooks::is_penalized_jump(TSNode jump, std::string_view) const {
  return field(jump, "label").has_value();
}

std::optional<Callee> TsHooks::resolve_callee(TSNode call) const {
  const std::optional<TSNode> function = field(call, "function");
  if (!function) return std::nullopt;
  if (is_kind(*function, "identifier")) return Callee{std::nullopt, *function};
  if (!is_kind(*function, "member_expression")) return std::nullopt;
  const std::optional<TSNode> property = field(*function, "property");
  if (!property) return std::nullopt;
  return Callee{field(*function, "object"), *property};
}

UnitName TsHooks::unit_name(TSNode unit, std::string_view source) const {
  if (std::optional<std::string> declared = unquoted_field_text(unit, "name", source)) {
    return UnitName{std::move(*declared), std::nullopt, NameOrigin::Declared};
  }
  const Lineage lineage(unit);
  if (std::optional<std::string> assigned = context_name(lineage, source)) {
    return UnitName{std::move(*assigned), std::nullopt, NameOrigin::Assigned};
  }
  if (std::optional<std::string> positional = positional_name(lineage, source)) {
    return UnitName{std::move(*positional), std::nullopt, NameOrigin::Positional};
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

UnitScope TsHooks::unit_scope(TSNode, std::string_view,
                              std::optional<std::string_view> container) const {
  UnitScope scope;
  scope.receivers = {"this", "super"};
  if (container) {
    const std::size_t separator = container->rfind("::");
    scope.receivers.emplace_back(
        separator == std::string_view::npos ? *container : container->substr(separator + 2));
  }
  scope.bare_calls = true;
  return scope;
}

std::optional<std::string> TsHooks::container_name(TSNode container,
                                                   std::string_view source) const {
  if (std::optional<std::string> declared = unquoted_field_text(container, "name", source)) {
    return declared;
  }
  return context_name(Lineage(container), source);
}

void TsHooks::suppression_anchors(TSNode unit, std::string_view source,
                                  FunctionRef<void(TSNode)> visit) const {
  const Lineage lineage(unit);
  const std::size_t anchor = anchor_position(lineage, false);
  visit(lineage.at(anchor));
  if (!context_name(lineage, source)) return;
  const std::size_t through_calls = anchor_position(lineage, true);
  if (through_calls != anchor) visit(lineage.at(through_calls));
}

std::optional<std::string> assignment_context_name(TSNode node, std::string_view source) {
  return context_name(Lineage(node), source);
}

}  // namespace marlox::ts
