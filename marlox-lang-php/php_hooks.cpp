/*
 * Answers the PHP questions the spec table cannot express. These cover how functions, closures and
 * arrow functions are named, which break or continue counts as penalized, how a call splits into
 * receiver and callee, and where a suppression marker may stand. A unit is named first by its name
 * field, then by the variable or array key it is assigned to, then by callee#position, and
 * otherwise it is reported as <anonymous>. The assignment search climbs through parentheses and
 * pass-through calls on the way up. Every parent lookup goes through an Ancestors built from the
 * unit.
 */
#include "marlox-lang-php/php_hooks.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-lang-php/php.h"

namespace marlox::php {
namespace {

// The node kinds and field names these hooks ask about, resolved when the
// language is compiled.
constexpr std::array<std::string_view, 16> kKinds = {"anonymous_function",
                                                     "anonymous_function_creation_expression",
                                                     "argument",
                                                     "arguments",
                                                     "array_element_initializer",
                                                     "arrow_function",
                                                     "assignment_expression",
                                                     "expression_statement",
                                                     "function_call_expression",
                                                     "function_definition",
                                                     "integer",
                                                     "member_call_expression",
                                                     "method_declaration",
                                                     "parenthesized_expression",
                                                     "scoped_call_expression",
                                                     "variable_name"};
constexpr std::array<std::string_view, 6> kFields = {"function", "left",  "name",
                                                     "object",   "right", "scope"};
// Each Kind and Field used in this file names an entry of these lists; names() hands the lists
// back so that they are resolved against the compiled grammar.
constexpr HookNames kNames{kKinds, {}, kFields};

using Kind = DeclaredKind<kNames, one_grammar<compiled_php>>;
using Field = DeclaredField<kNames, one_grammar<compiled_php>>;

using marlox::same_node;

// Treats an absent optional as no match, so the result of child(...) can be compared directly.
bool same_node(std::optional<TSNode> a, TSNode b) {
  return a && same_node(*a, b);
}

bool is_call(TSNode node) {
  return is_any(node, {Kind("function_call_expression"), Kind("member_call_expression"),
                       Kind("scoped_call_expression")});
}

// Calls are included, so an argument whose value is itself a call counts as function-like.
constexpr std::initializer_list<Kind> kFunctionLikeKinds = {
    Kind("arrow_function"),
    Kind("anonymous_function"),
    Kind("method_declaration"),
    Kind("function_definition"),
    Kind("anonymous_function_creation_expression"),
    Kind("member_call_expression"),
    Kind("scoped_call_expression"),
    Kind("function_call_expression")};

// An argument whose value is a function or a call.
bool is_function_like_argument(TSNode node) {
  // An argument with no named child has no value to inspect and is not function-like.
  if (!is(node, Kind("argument")) || ts_node_named_child_count(node) == 0) return false;
  return is_any(ts_node_named_child(node, 0), kFunctionLikeKinds);
}

// The call that hands a binding through to `current`: an immediately invoked closure, or
// the only function-like argument of a call.
std::optional<TSNode> pass_through(const Ancestors& ancestors, TSNode current) {
  const std::optional<TSNode> parent = ancestors.parent_of(current);
  if (!parent) return std::nullopt;
  if (is(*parent, Kind("function_call_expression"))) {
    // A node that is only an argument of this call, not its function, is not passed through.
    if (same_node(child(*parent, Field("function")), current)) return parent;
    return std::nullopt;
  }
  if (!is(*parent, Kind("argument"))) return std::nullopt;
  const std::optional<TSNode> arguments = ancestors.parent_of(*parent);
  if (!arguments || !is(*arguments, Kind("arguments"))) return std::nullopt;
  // When a call takes two function-like arguments, neither of them inherits the binding.
  if (!is_sole_match(*arguments, *parent, &is_function_like_argument)) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call || !is_call(*call)) return std::nullopt;
  return call;
}

// For `$$handler` every leading `$` is stripped, giving "handler"; targets that are not
// variable_name nodes, such as a property, use compact of their whole text.
std::optional<std::string> assigned_target_name(TSNode assignment, std::string_view source) {
  const std::optional<TSNode> left = child(assignment, Field("left"));
  if (!left) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*left, source);
  if (!text) return std::nullopt;
  if (!is(*left, Kind("variable_name"))) return compact(*text);
  std::string_view name = *text;
  while (!name.empty() && name.front() == '$') name.remove_prefix(1);
  return std::string(name);
}

// Only the value of a `key => value` element takes the key as its name, with quotes stripped, so
// `'onSave' => fn() => 1` gives onSave; an element without a key has fewer than two named children
// and gives nothing.
std::optional<std::string> array_key_name(TSNode element, TSNode current, std::string_view source) {
  if (ts_node_named_child_count(element) < 2) return std::nullopt;
  if (!same_node(ts_node_named_child(element, 1), current)) return std::nullopt;
  const std::optional<std::string_view> key = node_text(ts_node_named_child(element, 0), source);
  if (!key) return std::nullopt;
  return strip_quotes(*key);
}

// Worked through `$cb = (wrap(fn() => 1));`: the arrow function's argument leads to the wrap call,
// parentheses are skipped, and the assignment's right side is reached, which gives "cb". Any other
// parent ends the search with nothing.
std::optional<std::string> assignment_context_name_from(const Ancestors& ancestors, TSNode unit,
                                                        std::string_view source) {
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    if (is(*parent, Kind("assignment_expression"))) {
      // A unit on the left side of an assignment is not named by it.
      if (!same_node(child(*parent, Field("right")), current)) return std::nullopt;
      return assigned_target_name(*parent, source);
    }
    if (is(*parent, Kind("array_element_initializer"))) {
      return array_key_name(*parent, current, source);
    }
    if (is(*parent, Kind("parenthesized_expression"))) {
      current = *parent;
    } else if (is(*parent, Kind("argument")) || is(*parent, Kind("function_call_expression"))) {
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
  if (!argument || !is(*argument, Kind("argument"))) return std::nullopt;
  const std::optional<TSNode> arguments = ancestors.parent_of(*argument);
  if (!arguments || !is(*arguments, Kind("arguments"))) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call || !is_call(*call)) return std::nullopt;

  const std::optional<std::string> callee = callee_text(*call, *arguments, source, "({");
  const std::optional<std::uint32_t> position = named_position(*arguments, *argument);
  if (!callee || !position) return std::nullopt;
  return marlox::positional_name(*callee, *position);
}

// Walks up to the node a marker comment of the unit must stand next to.
TSNode anchor_statement(const Ancestors& ancestors, TSNode unit, bool follow_calls) {
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return current;
    if (follow_calls) {
      // Pass-through calls are tried before the argument check, so a closure that is a call's only
      // function-like argument climbs to the call instead of stopping at its argument.
      if (const std::optional<TSNode> call = pass_through(ancestors, current)) {
        current = *call;
        continue;
      }
    }
    if (is(*parent, Kind("argument"))) return *parent;
    const bool transparent = is(*parent, Kind("expression_statement")) ||
                             is(*parent, Kind("parenthesized_expression")) ||
                             (is(*parent, Kind("assignment_expression")) &&
                              same_node(child(*parent, Field("right")), current));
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

HookNames PhpHooks::names() const {
  return kNames;
}

// Symbolic forms are tried first, then the word operators without regard to case: "AND" gives
// "&&", "Or" gives "||" and "xor" stays "xor".
std::optional<std::string_view> PhpHooks::normalize_logical_operator(std::string_view op) const {
  if (const std::optional<std::string_view> symbolic = symbolic_logical_operator(op)) {
    return symbolic;
  }
  constexpr std::size_t kLongest = 3;
  // No word operator is longer than three letters, so longer text is rejected before it is copied.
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

// `break 2;` is penalized, while `break;`, `break 1;` and a level that is not an integer literal
// are not.
bool PhpHooks::is_penalized_jump(TSNode jump, std::string_view source) const {
  if (ts_node_named_child_count(jump) == 0) return false;
  const TSNode level = ts_node_named_child(jump, 0);
  if (!is(level, Kind("integer"))) return false;
  const std::optional<std::string_view> text = node_text(level, source);
  if (!text) return false;
  const std::optional<std::uint32_t> value = decimal_level(*text);
  return value && *value >= 2;
}

// `$obj->run()` gives receiver $obj and `self::make()` gives receiver self, each with the name
// field as callee; a plain function call has no receiver and its callee is the function node.
std::optional<Callee> PhpHooks::resolve_callee(TSNode call) const {
  if (is(call, Kind("member_call_expression")) || is(call, Kind("scoped_call_expression"))) {
    const std::optional<TSNode> name = child(call, Field("name"));
    if (!name) return std::nullopt;
    const Field receiver =
        is(call, Kind("member_call_expression")) ? Field("object") : Field("scope");
    return Callee{child(call, receiver), *name};
  }
  if (is(call, Kind("function_call_expression"))) {
    const std::optional<TSNode> function = child(call, Field("function"));
    if (!function) return std::nullopt;
    return Callee{std::nullopt, *function};
  }
  return std::nullopt;
}

// Builds the name in the order set out above; Ancestors is built only when the unit has no
// readable name field.
UnitName PhpHooks::unit_name(TSNode unit, std::string_view source) const {
  if (const std::optional<TSNode> name = child(unit, Field("name"))) {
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

// Every PHP unit gets the same scope whatever its container: receivers $this, self and static, no
// owner, and bare calls allowed.
UnitScope PhpHooks::unit_scope(TSNode, std::string_view, std::optional<std::string_view>) const {
  return UnitScope{{"$this", "self", "static"}, std::nullopt, true};
}

// A container without a readable name field has no name.
std::optional<std::string> PhpHooks::container_name(TSNode container,
                                                    std::string_view source) const {
  const std::optional<TSNode> name = child(container, Field("name"));
  if (!name) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*name, source);
  if (!text) return std::nullopt;
  return std::string(*text);
}

// visit_anchors gets the anchor with and without following calls, and whether the unit takes a
// name from an assignment.
void PhpHooks::suppression_anchors(TSNode unit, std::string_view source,
                                   FunctionRef<void(TSNode)> visit) const {
  const Ancestors ancestors(unit);
  visit_anchors([&](bool follow_calls) { return anchor_statement(ancestors, unit, follow_calls); },
                [&] { return assignment_context_name_from(ancestors, unit, source).has_value(); },
                visit);
}

// A public entry point that builds its own Ancestors from the unit.
std::optional<std::string> assignment_context_name(TSNode unit, std::string_view source) {
  return assignment_context_name_from(Ancestors(unit), unit, source);
}

}  // namespace marlox::php
