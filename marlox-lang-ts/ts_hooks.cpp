/*
 * Supplies TypeScript and TSX answers that the spec table cannot hold: callees, unit and container
 * names, receivers, suppression anchors, labelled jumps and misread non-null operators. Every kind
 * and field is named in kNames and resolved per grammar by ids_of, because the two grammars number
 * their nodes differently. A unit is named from its own name field first, then by context_name,
 * which climbs through wrappers and pass-through calls to the first binding, then by its callee
 * and argument position, and else `<anonymous>`. Each query builds one Ancestors for its node and
 * hands it to the helpers that climb from there.
 */
#include "marlox-lang-ts/ts_hooks.h"

#include <array>
#include <initializer_list>
#include <string>

#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-lang-ts/ts.h"

extern "C" const TSLanguage* tree_sitter_tsx(void);

namespace marlox::ts {
namespace {

// The node kinds and field names these hooks ask about, resolved when the
// language is compiled.
constexpr std::array<std::string_view, 26> kKinds = {"arguments",
                                                     "arrow_function",
                                                     "as_expression",
                                                     "assignment_expression",
                                                     "binary_expression",
                                                     "call_expression",
                                                     "class_static_block",
                                                     "export_statement",
                                                     "expression_statement",
                                                     "function_declaration",
                                                     "function_expression",
                                                     "generator_function",
                                                     "generator_function_declaration",
                                                     "identifier",
                                                     "lexical_declaration",
                                                     "member_expression",
                                                     "method_definition",
                                                     "non_null_expression",
                                                     "pair",
                                                     "parenthesized_expression",
                                                     "public_field_definition",
                                                     "satisfies_expression",
                                                     "subscript_expression",
                                                     "type_assertion",
                                                     "variable_declaration",
                                                     "variable_declarator"};
constexpr std::array<std::string_view, 9> kFields = {
    "function", "key", "label", "left", "name", "object", "property", "right", "value"};
constexpr HookNames kNames{kKinds, {}, kFields};

// The ids resolved for the grammar of `node`: TypeScript's or TSX's, whose ids differ.
const CompiledLanguage& ids_of(TSNode node) {
  // A null node, or a node from any grammar other than TSX, is looked up with the TypeScript ids.
  if (!ts_node_is_null(node) && ts_node_language(node) == tree_sitter_tsx()) return compiled_tsx();
  return compiled_typescript();
}

using Kind = DeclaredKind<kNames, ids_of>;
using Field = DeclaredField<kNames, ids_of>;

// Nullopt when the field is missing or node_text gives no text.
std::optional<std::string_view> field_text(TSNode node, Field under, std::string_view source) {
  const std::optional<TSNode> found = child(node, under);
  if (!found) return std::nullopt;
  return node_text(*found, source);
}

std::optional<std::string> unquoted_field_text(TSNode node, Field under, std::string_view source) {
  const std::optional<std::string_view> text = field_text(node, under, source);
  if (!text) return std::nullopt;
  return strip_quotes(*text);
}

// Kinds that count as functions among the arguments of a call; a call among them takes
// the place of a function too.
bool is_function_like_argument(TSNode argument) {
  // Calls count too: in `f(() => 1, x)` the arrow is the sole match and passes through to
  // `f(...)`, while in `f(() => 1, g())` it is not, so it gets no binding through the call.
  return is_any(argument, {Kind("arrow_function"), Kind("method_definition"),
                           Kind("generator_function"), Kind("class_static_block"),
                           Kind("function_expression"), Kind("function_declaration"),
                           Kind("generator_function_declaration"), Kind("call_expression")});
}

// Declarations, properties and assignments that name the value they bind.
constexpr std::initializer_list<Kind> kBindings = {
    Kind("pair"), Kind("variable_declarator"), Kind("assignment_expression"),
    Kind("public_field_definition"), Kind("export_statement")};

// The links of a postfix chain, each holding the rest of the chain as its first child.
constexpr std::initializer_list<Kind> kChain = {Kind("member_expression"), Kind("call_expression"),
                                                Kind("subscript_expression")};

// Expressions that only wrap a value and hand its binding through.
constexpr std::initializer_list<Kind> kWrappers = {
    Kind("as_expression"), Kind("type_assertion"), Kind("non_null_expression"),
    Kind("satisfies_expression"), Kind("parenthesized_expression")};

// Statements and expressions a marker comment of the unit inside may stand before.
constexpr std::initializer_list<Kind> kAnchorParents = {Kind("pair"),
                                                        Kind("as_expression"),
                                                        Kind("type_assertion"),
                                                        Kind("export_statement"),
                                                        Kind("variable_declarator"),
                                                        Kind("lexical_declaration"),
                                                        Kind("variable_declaration"),
                                                        Kind("expression_statement"),
                                                        Kind("non_null_expression"),
                                                        Kind("satisfies_expression"),
                                                        Kind("public_field_definition"),
                                                        Kind("parenthesized_expression")};

// The call that hands `node` its binding: an immediately invoked function, or the only
// function-like argument of a call.
std::optional<TSNode> call_pass_through(const Ancestors& ancestors, TSNode node) {
  const std::optional<TSNode> parent = ancestors.parent_of(node);
  if (!parent) return std::nullopt;
  if (is(*parent, Kind("call_expression"))) {
    // A node that is the function of a call, as in `(() => 1)()` once the parentheses are climbed,
    // is invoked immediately; any other child of a call is not passed through.
    if (is_child(*parent, Field("function"), node)) return parent;
    return std::nullopt;
  }
  if (!is(*parent, Kind("arguments"))) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*parent);
  if (!call || !is(*call, Kind("call_expression"))) return std::nullopt;
  // With two function-like arguments, as in `f(() => 1, () => 2)`, neither takes the call's
  // binding.
  if (!is_sole_match(*parent, node, &is_function_like_argument)) return std::nullopt;
  return call;
}

// The name that the binding `parent`, one of `kBindings`, gives to its child `current`.
std::optional<std::string> binding_name(TSNode parent, TSNode current, std::string_view source) {
  // Each branch first checks that `current` sits in the slot that is bound, so a function used as
  // a key, target or name gets nothing from this binding.
  if (is(parent, Kind("pair"))) {
    if (!is_child(parent, Field("value"), current)) return std::nullopt;
    return unquoted_field_text(parent, Field("key"), source);
  }
  if (is(parent, Kind("variable_declarator"))) {
    if (!is_child(parent, Field("value"), current)) return std::nullopt;
    const std::optional<TSNode> name = child(parent, Field("name"));
    // Destructuring such as `const { a } = () => 1` has a pattern, not an identifier, as its name
    // and gives nothing.
    if (!name || !is(*name, Kind("identifier"))) return std::nullopt;
    const std::optional<std::string_view> text = node_text(*name, source);
    if (!text) return std::nullopt;
    return std::string(*text);
  }
  if (is(parent, Kind("assignment_expression"))) {
    if (!is_child(parent, Field("right"), current)) return std::nullopt;
    const std::optional<std::string_view> text = field_text(parent, Field("left"), source);
    if (!text) return std::nullopt;
    // The whole left side is kept, compacted, so `obj.handler = () => {}` names the function from
    // the full text of `obj.handler` rather than only its property.
    return compact(*text);
  }
  if (is(parent, Kind("public_field_definition"))) {
    if (!is_child(parent, Field("value"), current)) return std::nullopt;
    return unquoted_field_text(parent, Field("name"), source);
  }
  if (is(parent, Kind("export_statement"))) {
    if (!is_child(parent, Field("value"), current)) return std::nullopt;
    // `export default () => {}` is named `default`.
    return std::string("default");
  }
  return std::nullopt;
}

// Walks up from `node` to the binding that names it.
std::optional<std::string> context_name(const Ancestors& ancestors, TSNode node,
                                        std::string_view source) {
  // Each step moves to an ancestor, so the loop ends at the root at the latest.
  TSNode current = node;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    // The nearest binding ends the walk even when it gives no name; the walk never climbs past it.
    if (is_any(*parent, kBindings)) return binding_name(*parent, current, source);
    if (is_any(*parent, kWrappers)) {
      current = *parent;
    } else if (is_any(*parent, {Kind("call_expression"), Kind("arguments")})) {
      // For `const f = (() => 1)();` the arrow climbs to the parentheses, then to the call that
      // invokes them, whose declarator names it `f`.
      const std::optional<TSNode> call = call_pass_through(ancestors, current);
      if (!call) return std::nullopt;
      current = *call;
    } else {
      return std::nullopt;
    }
  }
}

// A function passed to a call is named after the callee and its argument position.
std::optional<std::string> positional_name(const Ancestors& ancestors, TSNode node,
                                           std::string_view source) {
  // Only a function that is itself an argument counts, and only when the callee is a plain
  // identifier or member expression: `f()(() => 1)` and `a[0](() => 1)` give nothing.
  const std::optional<TSNode> arguments = ancestors.parent_of(node);
  if (!arguments || !is(*arguments, Kind("arguments"))) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call || !is(*call, Kind("call_expression"))) return std::nullopt;
  const std::optional<TSNode> function = child(*call, Field("function"));
  if (!function || !is_any(*function, {Kind("identifier"), Kind("member_expression")})) {
    return std::nullopt;
  }
  const std::optional<std::string_view> text = node_text(*function, source);
  const std::optional<std::uint32_t> position = named_position(*arguments, node);
  if (!text || !position) return std::nullopt;
  return marlox::positional_name(compact(*text), *position);
}

// Walks up to the node a marker comment of the unit must stand next to.
TSNode anchor_of(const Ancestors& ancestors, TSNode unit, bool follow_calls) {
  // For `export const f = wrap(() => {});` with calls followed, the arrow climbs to `wrap(...)`,
  // then through the declarator and declaration to the export statement; without following calls
  // it stops at the arrow, since `arguments` is not an anchor parent.
  TSNode current = unit;
  for (;;) {
    if (follow_calls) {
      if (const std::optional<TSNode> call = call_pass_through(ancestors, current)) {
        current = *call;
        continue;
      }
    }
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent || !is_any(*parent, kAnchorParents)) return current;
    current = *parent;
  }
}

}  // namespace

HookNames TsHooks::names() const {
  return kNames;
}

std::optional<std::string_view> TsHooks::normalize_logical_operator(std::string_view op) const {
  return symbolic_logical_operator(op);
}

// Only jumps that carry a label count, such as `continue outer;`; a bare `break;` does not.
bool TsHooks::is_penalized_jump(TSNode jump, std::string_view) const {
  return child(jump, Field("label")).has_value();
}

// `f()` gives no receiver and `obj.m()` gives `obj` with name `m`; any other function, such as
// `a[0]` or `g()`, gives no callee.
std::optional<Callee> TsHooks::resolve_callee(TSNode call) const {
  const std::optional<TSNode> function = child(call, Field("function"));
  if (!function) return std::nullopt;
  if (is(*function, Kind("identifier"))) return Callee{std::nullopt, *function};
  if (!is(*function, Kind("member_expression"))) return std::nullopt;
  const std::optional<TSNode> property = child(*function, Field("property"));
  if (!property) return std::nullopt;
  return Callee{child(*function, Field("object")), *property};
}

// The declared name wins: `const f = function g() {}` is named `g`, not `f`.
UnitName TsHooks::unit_name(TSNode unit, std::string_view source) const {
  if (std::optional<std::string> declared = unquoted_field_text(unit, Field("name"), source)) {
    return UnitName{std::move(*declared), std::nullopt, NameOrigin::Declared};
  }
  const Ancestors ancestors(unit);
  if (std::optional<std::string> assigned = context_name(ancestors, unit, source)) {
    return UnitName{std::move(*assigned), std::nullopt, NameOrigin::Assigned};
  }
  if (std::optional<std::string> positional = positional_name(ancestors, unit, source)) {
    return UnitName{std::move(*positional), std::nullopt, NameOrigin::Positional};
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

// The node and source are unused; receivers are `this`, `super` and the last segment of the
// container path, so `Outer::Inner` adds `Inner`, and bare calls are always allowed.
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

// A class without a name, such as `const C = class {}`, takes `C` from its binding.
std::optional<std::string> TsHooks::container_name(TSNode container,
                                                   std::string_view source) const {
  if (std::optional<std::string> declared = unquoted_field_text(container, Field("name"), source)) {
    return declared;
  }
  return context_name(Ancestors(container), container, source);
}

void TsHooks::suppression_anchors(TSNode unit, std::string_view source,
                                  FunctionRef<void(TSNode)> visit) const {
  // Both walks are handed over as callbacks, along with whether a binding names the unit; neither
  // runs until visit_anchors calls it.
  const Ancestors ancestors(unit);
  visit_anchors([&](bool follow_calls) { return anchor_of(ancestors, unit, follow_calls); },
                [&] { return context_name(ancestors, unit, source).has_value(); }, visit);
}

// Builds a fresh Ancestors from `node` on each call.
std::optional<std::string> assignment_context_name(TSNode node, std::string_view source) {
  return context_name(Ancestors(node), node, source);
}

// The grammar reads the non-null `!` over a whole binary expression before it: `a && b!.c`
// as `(a && b)!.c`. TypeScript binds it to `b`, as any postfix operator, so a non-null
// expression whose operand is an unparenthesised binary expression is always such a misreading.
// The operand's chain of members, calls and subscripts is followed down to it.
std::optional<TSNode> TsHooks::misbound_logical(TSNode operand) const {
  TSNode node = operand;
  for (;;) {
    if (is(node, Kind("non_null_expression"))) {
      const TSNode inner = ts_node_named_child(node, 0);
      if (is(inner, Kind("binary_expression"))) return inner;
    } else if (!is_any(node, kChain)) {
      return std::nullopt;
    }
    // A childless node ends the walk instead of descending into a null child.
    if (ts_node_child_count(node) == 0) return std::nullopt;
    node = ts_node_child(node, 0);
  }
}

}  // namespace marlox::ts
