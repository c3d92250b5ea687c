/*
 * Answers the Java-specific questions of the scoring core. It names methods and constructors by
 * name plus parameter types, compact constructors by their record's parameters, static
 * initializers as <static>, and lambdas and anonymous classes by the variable they are bound to or
 * by their place in a call. It also gives the receiver words and arity check used to detect
 * recursion, the nodes a suppression marker must sit beside, and how an if splits into parts. Node
 * kinds and field names are resolved once against compiled_java through Kind and Field. Climbs up
 * the tree go through one Ancestors object built per node, and parameter_type, type_text,
 * assigned_name and positional_name are also offered outside the hooks.
 */
#include "marlox-lang-java/java_hooks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-lang-java/java.h"

namespace marlox::java {
namespace {

// The node kinds and field names these hooks ask about, resolved when the
// language is compiled.
constexpr std::array<std::string_view, 37> kKinds = {"annotated_type",
                                                     "annotation",
                                                     "argument_list",
                                                     "array_type",
                                                     "assignment_expression",
                                                     "block",
                                                     "block_comment",
                                                     "cast_expression",
                                                     "class_body",
                                                     "compact_constructor_declaration",
                                                     "constant_declaration",
                                                     "constructor_declaration",
                                                     "enum_constant",
                                                     "expression_statement",
                                                     "field_declaration",
                                                     "formal_parameter",
                                                     "generic_type",
                                                     "identifier",
                                                     "if_statement",
                                                     "lambda_expression",
                                                     "line_comment",
                                                     "local_variable_declaration",
                                                     "marker_annotation",
                                                     "method_declaration",
                                                     "method_invocation",
                                                     "method_reference",
                                                     "modifiers",
                                                     "object_creation_expression",
                                                     "parenthesized_expression",
                                                     "record_declaration",
                                                     "scoped_type_identifier",
                                                     "spread_parameter",
                                                     "static_initializer",
                                                     "super",
                                                     "type_arguments",
                                                     "type_identifier",
                                                     "variable_declarator"};
constexpr std::array<std::string_view, 10> kFields = {
    "arguments", "dimensions", "element", "left", "name",
    "object",    "parameters", "right",   "type", "value"};
// The same table that names() hands to the core.
constexpr HookNames kNames{kKinds, {}, kFields};

using Kind = DeclaredKind<kNames, one_grammar<compiled_java>>;
using Field = DeclaredField<kNames, one_grammar<compiled_java>>;

// Comments can appear as named children among arguments and parameters, so several helpers skip
// them.
bool is_comment(TSNode node) {
  return is_any(node, {Kind("line_comment"), Kind("block_comment")});
}

// Both an absent node and the root, whose parent is null, give nothing, never a null node.
std::optional<TSNode> parent_of(TSNode node) {
  if (ts_node_is_null(node)) return std::nullopt;
  const TSNode parent = ts_node_parent(node);
  if (ts_node_is_null(parent)) return std::nullopt;
  return parent;
}

// Copies the text out, so the result outlives the source view; nothing when the node is absent or
// its text cannot be read.
std::optional<std::string> owned_text(std::optional<TSNode> node, std::string_view source) {
  if (!node) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*node, source);
  if (!text) return std::nullopt;
  return std::string(*text);
}

// The callback returns false once a match is found, which ends the walk at the first named child
// whose kind is not listed.
std::optional<TSNode> first_named_child_not_of(TSNode node, std::initializer_list<Kind> kinds) {
  std::optional<TSNode> found;
  for_each_named_child(node, [&](TSNode child) {
    if (!is_any(child, kinds)) found = child;
    return !found;
  });
  return found;
}

// found is reset for every child, but the walk stops at the first match, so a true result stays.
bool has_named_child_of(TSNode node, Kind wanted) {
  bool found = false;
  for_each_named_child(node, [&](TSNode child) {
    found = is(child, wanted);
    return !found;
  });
  return found;
}

// Counts opening brackets in the dimensions text, so "[][]" gives 2; no dimensions gives 0.
std::size_t count_brackets(std::optional<TSNode> dimensions, std::string_view source) {
  if (!dimensions) return 0;
  const std::string_view text = node_text(*dimensions, source).value_or("");
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
}

// For example "int" with 2 gives "int[][]".
std::string with_brackets(std::string type, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) type += "[]";
  return type;
}

// Kinds that stand around the type of a variable-arity or unreadable parameter.
constexpr std::initializer_list<Kind> kBesideParameterType = {
    Kind("modifiers"),           Kind("annotation"),   Kind("marker_annotation"),
    Kind("variable_declarator"), Kind("line_comment"), Kind("block_comment")};

// The type is the first named child that is not a modifier, annotation, declarator or comment; the
// "..." suffix makes String... xs read as "String...", which call_reaches_unit treats as variadic.
std::optional<std::string> spread_type(TSNode parameter, std::string_view source) {
  const std::optional<TSNode> type = first_named_child_not_of(parameter, kBesideParameterType);
  if (!type) return std::nullopt;
  std::optional<std::string> text = type_text(*type, source);
  if (text) *text += "...";
  return text;
}

// For an ERROR node the type is found the same way, and "..." is added when the error's text holds
// "..." anywhere.
std::optional<std::string> unreadable_parameter_type(TSNode error, std::string_view source) {
  const std::optional<TSNode> type = first_named_child_not_of(error, kBesideParameterType);
  if (!type) return std::nullopt;
  std::optional<std::string> text = type_text(*type, source);
  const std::optional<std::string_view> whole = node_text(error, source);
  if (text && whole && whole->find("...") != std::string_view::npos) *text += "...";
  return text;
}

// Parameters that give no type, such as comments, are left out, so the list can be shorter than
// the parameter node's children.
std::vector<std::string> parameter_types(std::optional<TSNode> parameters,
                                         std::string_view source) {
  std::vector<std::string> types;
  if (!parameters) return types;
  for_each_named_child(*parameters, [&](TSNode parameter) {
    if (std::optional<std::string> type = parameter_type(parameter, source)) {
      types.push_back(std::move(*type));
    }
    return true;
  });
  return types;
}

// {"int", "String[]"} gives "(int, String[])"; an empty list gives "()".
std::string parenthesized_list(const std::vector<std::string>& types) {
  std::string list = "(";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) list += ", ";
    list += types[i];
  }
  return list + ")";
}

// The parameters of the record a compact constructor belongs to.
std::optional<TSNode> record_parameters(TSNode compact_constructor) {
  // A compact constructor sits in the record's body, so the record is its grandparent; any other
  // placement gives nothing, and the name then carries "()".
  const std::optional<TSNode> body = parent_of(compact_constructor);
  const std::optional<TSNode> record = body ? parent_of(*body) : std::nullopt;
  if (!record || !is(*record, Kind("record_declaration"))) return std::nullopt;
  return child(*record, Field("parameters"));
}

// The parameter list goes in the second slot: void m() gives "m" and "()", reported as "m()". A
// unit without a readable name is anonymous.
UnitName declared_name(TSNode unit, std::optional<TSNode> parameters, std::string_view source) {
  std::optional<std::string> name = owned_text(child(unit, Field("name")), source);
  if (!name) return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
  return UnitName{std::move(*name), parenthesized_list(parameter_types(parameters, source)),
                  NameOrigin::Declared};
}

// Creation of an anonymous class counts, but a plain new T() does not.
bool is_function_like_argument(TSNode argument) {
  if (is_any(argument,
             {Kind("method_reference"), Kind("lambda_expression"), Kind("method_invocation")})) {
    return true;
  }
  return is(argument, Kind("object_creation_expression")) &&
         has_named_child_of(argument, Kind("class_body"));
}

// The call or creation a lambda or anonymous class hands its binding through: the one it
// is the only function-like argument of.
std::optional<TSNode> call_step(const Ancestors& ancestors, TSNode arguments, TSNode current) {
  // When another function-like argument shares the list, the binding is unclear, so nothing is
  // passed up: f(x, () -> 0) goes on, f(() -> 0, () -> 1) stops.
  if (!is_sole_match(arguments, current, &is_function_like_argument)) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(arguments);
  if (!call || !is_any(*call, {Kind("method_invocation"), Kind("object_creation_expression")})) {
    return std::nullopt;
  }
  return call;
}

// Climbs through calls that take the node as their sole function-like argument, and through casts
// and parentheses, until it reaches a declarator's value or an assignment's right side. For
// Runnable r = wrap((Runnable) () -> {}); this gives "r". Any other parent ends the climb with
// nothing.
std::optional<std::string> assigned_name_from(const Ancestors& ancestors, TSNode node,
                                              std::string_view source) {
  TSNode current = node;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    if (is(*parent, Kind("argument_list"))) {
      const std::optional<TSNode> call = call_step(ancestors, *parent, current);
      if (!call) return std::nullopt;
      current = *call;
    } else if (is_any(*parent, {Kind("cast_expression"), Kind("parenthesized_expression")})) {
      current = *parent;
    } else if (is(*parent, Kind("variable_declarator")) &&
               is_child(*parent, Field("value"), current)) {
      // Only the value side names the node; a node standing as the declarator's name does not.
      return owned_text(child(*parent, Field("name")), source);
    } else if (is(*parent, Kind("assignment_expression")) &&
               is_child(*parent, Field("right"), current)) {
      const std::optional<std::string> left = owned_text(child(*parent, Field("left")), source);
      if (!left) return std::nullopt;
      // The whole left side, such as a field access, is passed through compact and used as the
      // name.
      return compact(*left);
    } else {
      return std::nullopt;
    }
  }
}

// The callee part of a positional name: "new" and the created type, or the invoked
// expression up to its arguments when that is a plain (unchained) name.
std::optional<std::string> callee_text(TSNode call, TSNode arguments, std::string_view source) {
  // For a creation the callee is "new" plus the created type, so new Thread(...) gives "new
  // Thread".
  if (is(call, Kind("object_creation_expression"))) {
    const std::optional<TSNode> type = child(call, Field("type"));
    if (!type) return std::nullopt;
    const std::optional<std::string> text = type_text(*type, source);
    if (!text) return std::nullopt;
    return "new " + *text;
  }
  if (!is(call, Kind("method_invocation"))) return std::nullopt;
  // Anything other than a method call or creation, such as an explicit constructor call, gives no
  // callee.
  return marlox::callee_text(call, arguments, source, "({");
}

// The node must stand directly in an argument list; its callee and its place among the named
// arguments are combined by the core's positional_name, and either part missing gives nothing.
std::optional<std::string> positional_name_from(const Ancestors& ancestors, TSNode node,
                                                std::string_view source) {
  const std::optional<TSNode> arguments = ancestors.parent_of(node);
  if (!arguments || !is(*arguments, Kind("argument_list"))) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*arguments);
  if (!call) return std::nullopt;
  const std::optional<std::string> callee = callee_text(*call, *arguments, source);
  const std::optional<std::uint32_t> position = named_position(*arguments, node);
  if (!callee || !position) return std::nullopt;
  return marlox::positional_name(*callee, *position);
}

// Walks up to the node a marker comment of the unit must stand next to.
TSNode anchor_of(const Ancestors& ancestors, TSNode unit, bool follow_calls) {
  // For int x = f(() -> 1); the walk goes lambda, then call (when sole and follow_calls is set),
  // then declarator, and returns the local_variable_declaration statement.
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return current;
    if (follow_calls && is(*parent, Kind("argument_list"))) {
      if (const std::optional<TSNode> call = call_step(ancestors, *parent, current)) {
        current = *call;
        continue;
      }
    }
    if (is_any(*parent, {Kind("cast_expression"), Kind("variable_declarator"),
                         Kind("assignment_expression"), Kind("parenthesized_expression")})) {
      current = *parent;
    } else if (is_any(*parent,
                      {Kind("field_declaration"), Kind("constant_declaration"),
                       Kind("expression_statement"), Kind("local_variable_declaration")})) {
      // Stops at the enclosing statement or member declaration, so a marker written above that
      // statement applies to the lambda.
      return *parent;
    } else {
      return current;
    }
  }
}

// Binding wins over position, and position over anonymity; both searches share one Ancestors.
UnitName lambda_name(TSNode lambda, std::string_view source) {
  const Ancestors ancestors(lambda);
  if (std::optional<std::string> name = assigned_name_from(ancestors, lambda, source)) {
    return UnitName{std::move(*name), std::nullopt, NameOrigin::Assigned};
  }
  if (std::optional<std::string> name = positional_name_from(ancestors, lambda, source)) {
    return UnitName{std::move(*name), std::nullopt, NameOrigin::Positional};
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

std::size_t count_arguments(TSNode arguments) {
  std::size_t count = 0;
  for_each_named_child(arguments, [&](TSNode argument) {
    if (!is_comment(argument)) ++count;
    return true;
  });
  return count;
}

}  // namespace

HookNames JavaHooks::names() const {
  return kNames;
}

std::optional<std::string_view> JavaHooks::normalize_logical_operator(std::string_view op) const {
  return symbolic_logical_operator(op);
}

// Only a labelled jump carries an identifier child: break outer; is penalised, break; is not.
bool JavaHooks::is_penalized_jump(TSNode jump, std::string_view) const {
  return has_named_child_of(jump, Kind("identifier"));
}

// A call without a name field gives no callee. The receiver is a super child when present,
// otherwise the object field, and it is empty for a bare m().
std::optional<Callee> JavaHooks::resolve_callee(TSNode call) const {
  const std::optional<TSNode> name = child(call, Field("name"));
  if (!name) return std::nullopt;
  // A call through super never reaches the unit, whatever stands before super.
  std::optional<TSNode> receiver;
  for_each_named_child(call, [&](TSNode child) {
    if (is(child, Kind("super"))) receiver = child;
    return !receiver;
  });
  if (!receiver) receiver = child(call, Field("object"));
  return Callee{receiver, *name};
}

UnitName JavaHooks::unit_name(TSNode unit, std::string_view source) const {
  if (is_any(unit, {Kind("method_declaration"), Kind("constructor_declaration")})) {
    return declared_name(unit, child(unit, Field("parameters")), source);
  }
  if (is(unit, Kind("compact_constructor_declaration"))) {
    return declared_name(unit, record_parameters(unit), source);
  }
  if (is(unit, Kind("static_initializer"))) {
    // Every static initializer gets the same name with positional origin, so the core's numbering
    // tells them apart.
    return UnitName{"<static>", std::nullopt, NameOrigin::Positional};
  }
  if (is(unit, Kind("lambda_expression"))) return lambda_name(unit, source);
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

// Receivers are always "this", plus the last segment of the container and that segment with
// ".this": container "Outer::Inner" gives this, Inner and Inner.this. Bare calls always count.
UnitScope JavaHooks::unit_scope(TSNode, std::string_view,
                                std::optional<std::string_view> container) const {
  UnitScope scope;
  scope.receivers.emplace_back("this");
  if (container) {
    const std::size_t separator = container->rfind("::");
    const std::string_view last =
        separator == std::string_view::npos ? *container : container->substr(separator + 2);
    scope.receivers.emplace_back(last);
    scope.receivers.push_back(std::string(last) + ".this");
  }
  scope.bare_calls = true;
  return scope;
}

// Named declarations give their name field. A class_body passed here belongs to an enum constant,
// which gives its name, or to an anonymous class, which is named like a lambda: by binding, then
// by call position. Anything else gives nothing.
std::optional<std::string> JavaHooks::container_name(TSNode container,
                                                     std::string_view source) const {
  if (!is(container, Kind("class_body")))
    return owned_text(child(container, Field("name")), source);
  const Ancestors ancestors(container);
  const std::optional<TSNode> parent = ancestors.parent_of(container);
  if (!parent) return std::nullopt;
  if (is(*parent, Kind("enum_constant"))) return owned_text(child(*parent, Field("name")), source);
  if (!is(*parent, Kind("object_creation_expression"))) return std::nullopt;
  if (std::optional<std::string> name = assigned_name_from(ancestors, *parent, source)) {
    return name;
  }
  return positional_name_from(ancestors, *parent, source);
}

void JavaHooks::suppression_anchors(TSNode unit, std::string_view source,
                                    FunctionRef<void(TSNode)> visit) const {
  // Declarations and initializer blocks stand in class bodies (or error nodes), which end
  // the walk up at once: they are their own anchor. Only lambdas are bound to names.
  if (!is(unit, Kind("lambda_expression"))) {
    visit(unit);
    return;
  }
  // One Ancestors serves both the anchor walk and the binding check; visit_anchors chooses whether
  // calls are followed.
  const Ancestors ancestors(unit);
  visit_anchors([&](bool follow_calls) { return anchor_of(ancestors, unit, follow_calls); },
                [&] { return assigned_name_from(ancestors, unit, source).has_value(); }, visit);
}

// Goes through the direct children with a cursor and keeps the named ones that carry the
// condition, consequence or alternative field. An alternative that is itself an if_statement is
// emitted as ElseIf, so an else-if chain stays flat.
void JavaHooks::if_parts(TSNode node, const CompiledLanguage& compiled,
                         FunctionRef<void(const IfPart&)> emit) const {
  ScopedCursor cursor(node);
  if (!ts_tree_cursor_goto_first_child(cursor.get())) return;
  do {
    const TSFieldId id = ts_tree_cursor_current_field_id(cursor.get());
    const TSNode child = ts_tree_cursor_current_node(cursor.get());
    // Children without a field and anonymous tokens such as keywords and parentheses are skipped;
    // continue in a do-while still runs the loop test, so the cursor moves on.
    if (id == 0 || !ts_node_is_named(child)) continue;
    if (id == compiled.condition_field) {
      emit(IfPart{IfPart::Kind::Condition, child});
    } else if (id == compiled.consequence_field) {
      emit(IfPart{IfPart::Kind::Consequence, child});
    } else if (id == compiled.alternative_field) {
      const bool chained = is(child, Kind("if_statement"));
      emit(IfPart{chained ? IfPart::Kind::ElseIf : IfPart::Kind::Else, child});
    }
  } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
}

// A static initializer has no body field, so its first block child serves as the body; other units
// use the default lookup.
std::optional<TSNode> JavaHooks::unit_body(TSNode unit, const CompiledLanguage& compiled) const {
  if (!is(unit, Kind("static_initializer"))) return Hooks::unit_body(unit, compiled);
  std::optional<TSNode> block;
  for_each_named_child(unit, [&](TSNode child) {
    if (is(child, Kind("block"))) block = child;
    return !block;
  });
  return block;
}

// Only methods are matched, and only by argument count. Fixed parameters are counted, and a
// variadic one allows more: m(int, String...) is reached by 1, 2 or 3 arguments but not by 0.
// Without varargs the counts must be equal.
bool JavaHooks::call_reaches_unit(TSNode call, TSNode unit, std::string_view source) const {
  if (!is(unit, Kind("method_declaration"))) return false;
  const std::optional<TSNode> parameters = child(unit, Field("parameters"));
  const std::optional<TSNode> arguments = child(call, Field("arguments"));
  if (!parameters || !arguments) return false;
  std::size_t counted = 0;
  bool variadic = false;
  for_each_named_child(*parameters, [&](TSNode parameter) {
    const std::optional<std::string> type = parameter_type(parameter, source);
    if (type && type->ends_with("...")) {
      variadic = true;
    } else if (type) {
      ++counted;
    }
    return true;
  });
  const std::size_t given = count_arguments(*arguments);
  return variadic ? given >= counted : given == counted;
}

// A formal parameter adds its C-style dimensions, so int a[] gives "int[]"; other parameter kinds
// that are not errors give nothing.
std::optional<std::string> parameter_type(TSNode parameter, std::string_view source) {
  if (is(parameter, Kind("formal_parameter"))) {
    const std::optional<TSNode> type = child(parameter, Field("type"));
    if (!type) return std::nullopt;
    const std::optional<std::string> text = type_text(*type, source);
    if (!text) return std::nullopt;
    return with_brackets(*text, count_brackets(child(parameter, Field("dimensions")), source));
  }
  if (is(parameter, Kind("spread_parameter"))) return spread_type(parameter, source);
  // The null check comes first, so ts_node_is_error is never asked about a null node.
  if (!ts_node_is_null(parameter) && ts_node_is_error(parameter)) {
    return unreadable_parameter_type(parameter, source);
  }
  return std::nullopt;
}

// Generic and annotated types are unwrapped, dropping type arguments and annotations: List<String>
// gives "List". Arrays keep their brackets, int[][] gives "int[][]", and a scoped type keeps only
// its last identifier, so java.util.Map gives "Map". Any other node is passed through compact.
std::optional<std::string> type_text(TSNode type, std::string_view source) {
  if (is_any(type, {Kind("generic_type"), Kind("annotated_type")})) {
    const std::optional<TSNode> inner = first_named_child_not_of(
        type, {Kind("annotation"), Kind("marker_annotation"), Kind("type_arguments")});
    if (!inner) return std::nullopt;
    return type_text(*inner, source);
  }
  if (is(type, Kind("array_type"))) {
    const std::optional<TSNode> element = child(type, Field("element"));
    const std::optional<TSNode> dimensions = child(type, Field("dimensions"));
    if (!element || !dimensions) return std::nullopt;
    const std::optional<std::string> text = type_text(*element, source);
    if (!text) return std::nullopt;
    return with_brackets(*text, count_brackets(dimensions, source));
  }
  if (is(type, Kind("scoped_type_identifier"))) {
    std::optional<TSNode> last;
    for_each_named_child(type, [&](TSNode child) {
      if (is(child, Kind("type_identifier"))) last = child;
      return true;
    });
    return owned_text(last, source);
  }
  const std::optional<std::string_view> text = node_text(type, source);
  if (!text) return std::nullopt;
  return compact(*text);
}

// Builds the ancestor chain from the node itself, for callers outside the hooks.
std::optional<std::string> assigned_name(TSNode node, std::string_view source) {
  return assigned_name_from(Ancestors(node), node, source);
}

std::optional<std::string> positional_name(TSNode node, std::string_view source) {
  return positional_name_from(Ancestors(node), node, source);
}

}  // namespace marlox::java
