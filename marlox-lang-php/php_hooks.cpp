#include "marlox-lang-php/php_hooks.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-core/utf8.h"

namespace marlox::php {
namespace {

using marlox::same_node;

bool same_node(std::optional<TSNode> a, TSNode b) {
  return a && same_node(*a, b);
}

bool is_call(TSNode node) {
  return is_kind(node, "function_call_expression") || is_kind(node, "member_call_expression") ||
         is_kind(node, "scoped_call_expression");
}

constexpr std::array<const char*, 8> kFunctionLikeKinds = {"arrow_function",
                                                           "anonymous_function",
                                                           "method_declaration",
                                                           "function_definition",
                                                           "anonymous_function_creation_expression",
                                                           "member_call_expression",
                                                           "scoped_call_expression",
                                                           "function_call_expression"};

// An argument whose value is a function or a call.
bool is_function_like_argument(TSNode node) {
  if (!is_kind(node, "argument") || ts_node_named_child_count(node) == 0) return false;
  const TSNode value = ts_node_named_child(node, 0);
  for (const char* kind : kFunctionLikeKinds) {
    if (is_kind(value, kind)) return true;
  }
  return false;
}

// Whether `argument` is the one function-like argument of its argument list.
bool is_only_function_like_argument(TSNode arguments, TSNode argument) {
  std::optional<TSNode> first;
  bool several = false;
  for_each_named_child(arguments, [&](TSNode candidate) {
    if (!is_function_like_argument(candidate)) return true;
    several = first.has_value();
    if (!first) first = candidate;
    return !several;
  });
  return !several && same_node(first, argument);
}

// The call that hands a binding through to `current`: an immediately invoked closure, or
// the only function-like argument of a call.
std::optional<TSNode> pass_through(const Ancestors& ancestors, TSNode current) {
  const std::optional<TSNode> parent = ancestors.parent_of(current);
  if (!parent) return std::nullopt;
  if (is_kind(*parent, "function_call_expression")) {
    if (same_node(field(*parent, "function"), current)) return parent;
    return std::nullopt;
  }
  if (!is_kind(*parent, "argument")) return std::nullopt;
  const std::optional<TSNode> arguments = ancestors.parent_of(*parent);
  if (!arguments || !is_kind(*arguments, "arguments")) return std::nullopt;
  if (!is_only_function_like_argument(*arguments, *parent)) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call || !is_call(*call)) return std::nullopt;
  return call;
}

std::optional<std::string> assigned_target_name(TSNode assignment, std::string_view source) {
  const std::optional<TSNode> left = field(assignment, "left");
  if (!left) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*left, source);
  if (!text) return std::nullopt;
  if (!is_kind(*left, "variable_name")) return compact(*text);
  std::string_view name = *text;
  while (!name.empty() && name.front() == '$') name.remove_prefix(1);
  return std::string(name);
}

std::optional<std::string> array_key_name(TSNode element, TSNode current, std::string_view source) {
  if (ts_node_named_child_count(element) < 2) return std::nullopt;
  if (!same_node(ts_node_named_child(element, 1), current)) return std::nullopt;
  const std::optional<std::string_view> key = node_text(ts_node_named_child(element, 0), source);
  if (!key) return std::nullopt;
  return strip_quotes(*key);
}

std::optional<std::string> assignment_context_name_from(const Ancestors& ancestors, TSNode unit,
                                                        std::string_view source) {
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    if (is_kind(*parent, "assignment_expression")) {
      if (!same_node(field(*parent, "right"), current)) return std::nullopt;
      return assigned_target_name(*parent, source);
    }
    if (is_kind(*parent, "array_element_initializer")) {
      return array_key_name(*parent, current, source);
    }
    if (is_kind(*parent, "parenthesized_expression")) {
      current = *parent;
    } else if (is_kind(*parent, "argument") || is_kind(*parent, "function_call_expression")) {
      const std::optional<TSNode> call = pass_through(ancestors, current);
      if (!call) return std::nullopt;
      current = *call;
    } else {
      return std::nullopt;
    }
  }
}

// `callee#position` for a unit passed directly as an argument of a call.
std::optional<std::string> positional_name(const Ancestors& ancestors, TSNode unit,
                                           std::string_view source) {
  const std::optional<TSNode> argument = ancestors.parent_of(unit);
  if (!argument || !is_kind(*argument, "argument")) return std::nullopt;
  const std::optional<TSNode> arguments = ancestors.parent_of(*argument);
  if (!arguments || !is_kind(*arguments, "arguments")) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call || !is_call(*call)) return std::nullopt;

  const std::uint32_t start = ts_node_start_byte(*call);
  const std::uint32_t end = ts_node_start_byte(*arguments);
  if (end < start || end > source.size()) return std::nullopt;
  const std::string_view callee = source.substr(start, end - start);
  if (!is_valid_utf8(callee)) return std::nullopt;
  const std::string text = compact(callee);
  if (text.empty() || text.find_first_of("({") != std::string::npos) return std::nullopt;
  const std::optional<std::uint32_t> position = named_position(*arguments, *argument);
  if (!position) return std::nullopt;
  return text + "#" + std::to_string(*position);
}

// Walks up to the node a marker comment of the unit must stand next to.
TSNode anchor_statement(const Ancestors& ancestors, TSNode unit, bool follow_calls) {
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return current;
    if (follow_calls) {
      if (const std::optional<TSNode> call = pass_through(ancestors, current)) {
        current = *call;
        continue;
      }
    }
    if (is_kind(*parent, "argument")) return *parent;
    const bool transparent =
        is_kind(*parent, "expression_statement") || is_kind(*parent, "parenthesized_expression") ||
        (is_kind(*parent, "assignment_expression") && same_node(field(*parent, "right"), current));
    if (!transparent) return current;
    current = *parent;
  }
}

// A level count written as a plain decimal number, optionally with a plus sign.
std::optional<std::uint32_t> decimal_level(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string_view> PhpHooks::normalize_logical_operator(std::string_view op) const {
  if (op == "&&") return "&&";
  if (op == "||") return "||";
  constexpr std::size_t kLongest = 3;
  if (op.size() > kLongest) return std::nullopt;
  std::string lower(op);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "and") return "&&";
  if (lower == "or") return "||";
  if (lower == "xor") return "xor";
  return std::nullopt;
}

bool PhpHooks::is_penalized_jump(TSNode jump, std::string_view source) const {
  if (ts_node_named_child_count(jump) == 0) return false;
  const TSNode level = ts_node_named_child(jump, 0);
  if (!is_kind(level, "integer")) return false;
  const std::optional<std::string_view> text = node_text(level, source);
  if (!text) return false;
  const std::optional<std::uint32_t> value = decimal_level(*text);
  return value && *value >= 2;
}

std::optional<Callee> PhpHooks::resolve_callee(TSNode call) const {
  if (is_kind(call, "member_call_expression") || is_kind(call, "scoped_call_expression")) {
    const std::optional<TSNode> name = field(call, "name");
    if (!name) return std::nullopt;
    const char* receiver = is_kind(call, "member_call_expression") ? "object" : "scope";
    return Callee{field(call, receiver), *name};
  }
  if (is_kind(call, "function_call_expression")) {
    const std::optional<TSNode> function = field(call, "function");
    if (!function) return std::nullopt;
    return Callee{std::nullopt, *function};
  }
  return std::nullopt;
}

UnitName PhpHooks::unit_name(TSNode unit, std::string_view source) const {
  if (const std::optional<TSNode> name = field(unit, "name")) {
    if (const std::optional<std::string_view> text = node_text(*name, source)) {
      return UnitName{std::string(*text), std::nullopt, NameOrigin::Declared};
    }
  }
  const Ancestors ancestors(unit);
  if (std::optional<std::string> assigned = assignment_context_name_from(ancestors, unit, source)) {
    return UnitName{std::move(*assigned), std::nullopt, NameOrigin::Assigned};
  }
  if (std::optional<std::string> positional = positional_name(ancestors, unit, source)) {
    return UnitName{std::move(*positional), std::nullopt, NameOrigin::Positional};
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

UnitScope PhpHooks::unit_scope(TSNode, std::string_view, std::optional<std::string_view>) const {
  return UnitScope{{"$this", "self", "static"}, std::nullopt, true};
}

std::optional<std::string> PhpHooks::container_name(TSNode container,
                                                    std::string_view source) const {
  const std::optional<TSNode> name = field(container, "name");
  if (!name) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*name, source);
  if (!text) return std::nullopt;
  return std::string(*text);
}

void PhpHooks::suppression_anchors(TSNode unit, std::string_view source,
                                   FunctionRef<void(TSNode)> visit) const {
  const Ancestors ancestors(unit);
  const TSNode anchor = anchor_statement(ancestors, unit, false);
  visit(anchor);
  if (!assignment_context_name_from(ancestors, unit, source)) return;
  const TSNode through_calls = anchor_statement(ancestors, unit, true);
  if (!same_node(through_calls, anchor)) visit(through_calls);
}

std::optional<std::string> assignment_context_name(TSNode unit, std::string_view source) {
  return assignment_context_name_from(Ancestors(unit), unit, source);
}

}  // namespace marlox::php
