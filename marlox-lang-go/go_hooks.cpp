/*
 * Implements the Go-specific hooks behind the shared complexity analysis, all working on
 * tree-sitter nodes of the Go grammar. Node kinds and field names are listed once in kNames and
 * looked up through the Kind and Field helpers. Function literals get a name by walking up from
 * the literal through calls it is the sole function argument of, and through parentheses, to a var
 * spec or keyed element; anchor_of takes a similar walk to find where a suppression comment must
 * stand. Methods get their scope from the receiver's type and variable name. if_parts sorts an if
 * statement's fielded children into condition, consequence and else parts.
 */
#include "marlox-lang-go/go_hooks.h"

#include <array>
#include <string>
#include <vector>

#include "marlox-base/utf8.h"
#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-lang-go/go.h"

namespace marlox::go {
namespace {

// The node kinds and field names these hooks ask about, resolved when the
// language is compiled.
constexpr std::array<std::string_view, 22> kKinds = {"argument_list",
                                                     "block",
                                                     "call_expression",
                                                     "expression_list",
                                                     "func_literal",
                                                     "function_declaration",
                                                     "generic_type",
                                                     "identifier",
                                                     "if_statement",
                                                     "keyed_element",
                                                     "label_name",
                                                     "literal_element",
                                                     "parameter_declaration",
                                                     "parenthesized_expression",
                                                     "parenthesized_type",
                                                     "pointer_type",
                                                     "selector_expression",
                                                     "type_conversion_expression",
                                                     "type_identifier",
                                                     "var_declaration",
                                                     "var_spec",
                                                     "var_spec_list"};
// Every kind and field passed to Kind or Field below must be listed in these arrays.
constexpr std::array<std::string_view, 8> kFields = {"field",   "function", "key",  "name",
                                                     "operand", "receiver", "type", "value"};
// The middle set is left empty; these hooks only look up kinds and fields.
constexpr HookNames kNames{kKinds, {}, kFields};

using Kind = DeclaredKind<kNames, one_grammar<compiled_go>>;
using Field = DeclaredField<kNames, one_grammar<compiled_go>>;

// The call a function literal hands its binding through: an immediately invoked literal,
// or the only function-like argument of a call.
std::optional<TSNode> call_step(const Ancestors& ancestors, TSNode parent, TSNode current) {
  // An immediately invoked literal, as in func(){...}(), is the call's function child.
  if (is(parent, Kind("call_expression"))) {
    const std::optional<TSNode> function = child(parent, Field("function"));
    if (function && same_node(*function, current)) return parent;
    return std::nullopt;
  }
  // Otherwise the literal must be an argument, and the only argument that is a call or a function
  // literal, so a call with two such arguments stops the walk.
  if (!is(parent, Kind("argument_list"))) return std::nullopt;
  const bool sole = is_sole_match(parent, current, [](TSNode argument) {
    return is_any(argument, {Kind("call_expression"), Kind("func_literal")});
  });
  if (!sole) return std::nullopt;
  // The argument list's parent must be a call expression before the step is taken.
  const std::optional<TSNode> call = ancestors.parent_of(parent);
  if (!call || !is(*call, Kind("call_expression"))) return std::nullopt;
  return call;
}

// The i-th child of a var spec that stands under its `name` field.
std::optional<TSNode> nth_var_name(TSNode var_spec, std::uint32_t index) {
  // A field id of 0 means the grammar has no such field, and the lookup gives up.
  const TSFieldId name_field = compiled_go().id(Field("name").field());
  if (name_field == 0) return std::nullopt;
  std::optional<TSNode> found;
  ScopedCursor cursor(var_spec);
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    std::uint32_t seen = 0;
    do {
      // Children without the name field, such as the type or the "=" token, are skipped and not
      // counted.
      if (ts_tree_cursor_current_field_id(cursor.get()) != name_field) continue;
      // Counts only name children, so index 1 in var a, b = ... gives b.
      if (seen++ == index) {
        found = ts_tree_cursor_current_node(cursor.get());
        break;
      }
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
  return found;
}

// Pairs a value with the name at the same position, for example the literal in var a, b = x,
// func(){} gets the name b.
std::optional<std::string> var_spec_name(const Ancestors& ancestors, TSNode list, TSNode current,
                                         std::string_view source) {
  const std::optional<TSNode> var_spec = ancestors.parent_of(list);
  if (!var_spec || !is(*var_spec, Kind("var_spec"))) return std::nullopt;
  // The position is among the list's named children, which matches the count taken over name
  // fields.
  const std::optional<std::uint32_t> index = named_position(list, current);
  if (!index) return std::nullopt;
  const std::optional<TSNode> name = nth_var_name(*var_spec, *index);
  if (!name) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*name, source);
  // A value bound to the blank identifier gets no name.
  if (!text || *text == "_") return std::nullopt;
  return std::string(*text);
}

// Takes the name from a composite-literal key, for example "ok": func(){} inside a map literal.
std::optional<std::string> keyed_name(const Ancestors& ancestors, TSNode element,
                                      std::string_view source) {
  const std::optional<TSNode> keyed = ancestors.parent_of(element);
  if (!keyed || !is(*keyed, Kind("keyed_element"))) return std::nullopt;
  const std::optional<TSNode> value = child(*keyed, Field("value"));
  // A literal standing as the key rather than the value is not named by this key.
  if (!value || !same_node(*value, element)) return std::nullopt;
  const std::optional<TSNode> key = child(*keyed, Field("key"));
  if (!key) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*key, source);
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(*text);
  // A raw-string key in backquotes has them stripped here, while other keys go through
  // strip_quotes.
  if (trimmed.size() > 1 && trimmed.front() == '`' && trimmed.back() == '`') {
    return std::string(trimmed.substr(1, trimmed.size() - 2));
  }
  return strip_quotes(trimmed);
}

// Walks up from a function literal to the var spec or keyed element that names it.
std::optional<std::string> assigned_name_from(const Ancestors& ancestors, TSNode literal,
                                              std::string_view source) {
  // Each step replaces current with the node the name search continues from.
  TSNode current = literal;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    // call_step decides whether the walk may pass the call; when it may not, the literal stays
    // unnamed.
    if (is(*parent, Kind("argument_list")) || is(*parent, Kind("call_expression"))) {
      const std::optional<TSNode> call = call_step(ancestors, *parent, current);
      if (!call) return std::nullopt;
      current = *call;
    } else if (is(*parent, Kind("parenthesized_expression"))) {
      current = *parent;
    } else if (is(*parent, Kind("expression_list"))) {
      return var_spec_name(ancestors, *parent, current, source);
    } else if (is(*parent, Kind("literal_element"))) {
      return keyed_name(ancestors, *parent, source);
    } else {
      return std::nullopt;
    }
  }
}

// Walks up to the node a marker comment of the unit must stand next to.
TSNode anchor_of(const Ancestors& ancestors, TSNode unit, bool follow_calls) {
  // The result is the outermost node reached through value wrappers and, when asked, through
  // calls.
  TSNode current = unit;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return current;
    // Call steps are tried first, so a literal passed to a call is anchored at that call's
    // position.
    if (follow_calls) {
      if (const std::optional<TSNode> call = call_step(ancestors, *parent, current)) {
        current = *call;
        continue;
      }
    }
    // List, element and parenthesis wrappers are climbed through toward the enclosing declaration.
    if (is(*parent, Kind("expression_list")) || is(*parent, Kind("literal_element")) ||
        is(*parent, Kind("keyed_element")) || is(*parent, Kind("parenthesized_expression"))) {
      current = *parent;
    } else if (is(*parent, Kind("var_spec"))) {
      const std::optional<TSNode> grand = ancestors.parent_of(*parent);
      if (grand && is(*grand, Kind("var_spec_list"))) return *parent;
      current = *parent;
    } else if (is(*parent, Kind("var_declaration"))) {
      // A single var declaration is the anchor, so a comment above the var line applies.
      return *parent;
    } else {
      // Any other parent ends the walk at the last node reached.
      return current;
    }
  }
}

// The type a method receiver names: T itself and its spelling B with type parameters.
struct ReceiverType {
  // The bare type name, for example List.
  std::string_view name;
  // The type's full text, for example List[T] for a generic receiver; equal to name otherwise.
  std::string_view base_text;
};

// Strips pointer and parentheses wrappers first, so *List[T] and (*List) both reach the type
// beneath.
std::optional<ReceiverType> receiver_type(TSNode type, std::string_view source) {
  TSNode base = type;
  while (is(base, Kind("pointer_type")) || is(base, Kind("parenthesized_type"))) {
    // A wrapper without children, as can happen in a broken tree, yields no type.
    if (ts_node_named_child_count(base) == 0) return std::nullopt;
    base = ts_node_named_child(base, 0);
  }
  std::optional<TSNode> name_node;
  if (is(base, Kind("type_identifier"))) {
    name_node = base;
  } else if (is(base, Kind("generic_type"))) {
    name_node = child(base, Field("type"));
    if (!name_node || !is(*name_node, Kind("type_identifier"))) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const std::optional<std::string_view> name = node_text(*name_node, source);
  const std::optional<std::string_view> base_text = node_text(base, source);
  if (!name || !base_text) return std::nullopt;
  return ReceiverType{*name, *base_text};
}

// Takes the first parameter declaration among the receiver's named children, skipping other named
// children.
std::optional<TSNode> first_receiver_parameter(TSNode receiver) {
  const std::uint32_t count = ts_node_named_child_count(receiver);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(receiver, i);
    if (is(child, Kind("parameter_declaration"))) return child;
  }
  return std::nullopt;
}

// The scope used for plain functions and for every receiver whose type cannot be read.
UnitScope function_scope() {
  return UnitScope{{}, std::nullopt, true};
}

}  // namespace

HookNames GoHooks::names() const {
  return kNames;
}

// Go writes its logical operators as && and ||, so the shared symbolic mapping applies.
std::optional<std::string_view> GoHooks::normalize_logical_operator(std::string_view op) const {
  return symbolic_logical_operator(op);
}

// Only jumps that carry a label, such as break outer or goto done, are penalized; a bare break or
// continue is not.
bool GoHooks::is_penalized_jump(TSNode jump, std::string_view) const {
  const std::uint32_t count = ts_node_named_child_count(jump);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (is(ts_node_named_child(jump, i), Kind("label_name"))) return true;
  }
  return false;
}

// Resolves a call to an optional receiver node and the node naming the callee.
std::optional<Callee> GoHooks::resolve_callee(TSNode call) const {
  // A call like List[int](x) parses as a type conversion with a generic type, and resolves to the
  // type's name.
  if (is(call, Kind("type_conversion_expression"))) {
    const std::optional<TSNode> type = child(call, Field("type"));
    if (!type || !is(*type, Kind("generic_type"))) return std::nullopt;
    const std::optional<TSNode> name = child(*type, Field("type"));
    if (!name || !is(*name, Kind("type_identifier"))) return std::nullopt;
    return Callee{std::nullopt, *name};
  }
  const std::optional<TSNode> function = child(call, Field("function"));
  if (!function) return std::nullopt;
  // A plain call like f(x) has no receiver part.
  if (is(*function, Kind("identifier"))) return Callee{std::nullopt, *function};
  if (!is(*function, Kind("selector_expression"))) return std::nullopt;
  const std::optional<TSNode> name = child(*function, Field("field"));
  if (!name) return std::nullopt;
  // For x.Method() or pkg.F() the operand becomes the receiver part and the field the name; other
  // callees, such as a called literal, resolve to nothing.
  return Callee{child(*function, Field("operand")), *name};
}

// Naming falls back in order: a declared name, a name from the binding, a call-and-position name,
// then "<anonymous>".
UnitName GoHooks::unit_name(TSNode unit, std::string_view source) const {
  if (const std::optional<TSNode> name = child(unit, Field("name"))) {
    if (const std::optional<std::string_view> text = node_text(*name, source)) {
      // Go allows several init and blank functions per file.
      const bool repeatable =
          *text == "_" || (*text == "init" && is(unit, Kind("function_declaration")));
      return UnitName{std::string(*text), std::nullopt,
                      repeatable ? NameOrigin::Positional : NameOrigin::Declared};
    }
  }
  // Reached for function literals and for declarations whose name node is missing or unreadable.
  const Ancestors ancestors(unit);
  if (std::optional<std::string> assigned = assigned_name_from(ancestors, unit, source)) {
    return UnitName{std::move(*assigned), std::nullopt, NameOrigin::Assigned};
  }
  // A literal passed straight to a call is named after the callee text, "#" and its position among
  // the arguments, for example run#1.
  const std::optional<TSNode> arguments = ancestors.parent_of(unit);
  if (arguments && is(*arguments, Kind("argument_list"))) {
    const std::optional<TSNode> call = ancestors.parent_of(*arguments);
    const std::optional<TSNode> function =
        call && is(*call, Kind("call_expression")) ? child(*call, Field("function")) : std::nullopt;
    if (function &&
        (is(*function, Kind("identifier")) || is(*function, Kind("selector_expression")))) {
      const std::optional<std::string_view> text = node_text(*function, source);
      const std::optional<std::uint32_t> position = named_position(*arguments, unit);
      if (text && position) {
        return UnitName{compact(*text) + "#" + std::to_string(*position), std::nullopt,
                        NameOrigin::Positional};
      }
    }
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

// Methods get receiver spellings for their type; functions get function_scope.
UnitScope GoHooks::unit_scope(TSNode unit, std::string_view source,
                              std::optional<std::string_view>) const {
  const std::optional<TSNode> receiver = child(unit, Field("receiver"));
  if (!receiver) return function_scope();
  const std::optional<TSNode> parameter = first_receiver_parameter(*receiver);
  if (!parameter) return function_scope();
  const std::optional<TSNode> type = child(*parameter, Field("type"));
  if (!type) return function_scope();
  const std::optional<ReceiverType> named = receiver_type(*type, source);
  if (!named) return function_scope();

  // Collects the type name, its generic spelling when different, and the receiver variable unless
  // it is blank.
  std::vector<std::string_view> words = {named->name};
  if (named->base_text != named->name) words.push_back(named->base_text);
  if (const std::optional<TSNode> variable = child(*parameter, Field("name"))) {
    const std::optional<std::string_view> text = node_text(*variable, source);
    if (text && *text != "_") words.push_back(*text);
  }

  UnitScope scope;
  // Each word gives two receivers, so func (l *List[T]) yields (*List), List, (*List[T]), List[T],
  // (*l) and l.
  for (std::string_view word : words) {
    scope.receivers.push_back("(*" + std::string(word) + ")");
    scope.receivers.emplace_back(word);
  }
  // The owner is always the bare type name, never the generic spelling.
  scope.owner = std::string(named->name);
  scope.bare_calls = false;
  return scope;
}

void GoHooks::suppression_anchors(TSNode unit, std::string_view source,
                                  FunctionRef<void(TSNode)> visit) const {
  // Declarations stand only in the source file (or in an error node), which ends the walk
  // up at once and names nothing: they are their own anchor.
  if (!is(unit, Kind("func_literal"))) {
    visit(unit);
    return;
  }
  // Function literals can sit deep inside calls and declarations, so the anchors are chosen by
  // walking up.
  const Ancestors ancestors(unit);
  // anchor_of is called with and without following calls, and whether the literal has a bound name
  // is reported alongside.
  visit_anchors([&](bool follow_calls) { return anchor_of(ancestors, unit, follow_calls); },
                [&] { return assigned_name_from(ancestors, unit, source).has_value(); }, visit);
}

// Sorts the if statement's children by field id; named children without a field id are skipped, as
// are all anonymous children.
void GoHooks::if_parts(TSNode node, const CompiledLanguage& compiled,
                       FunctionRef<void(const IfPart&)> emit) const {
  ScopedCursor cursor(node);
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSFieldId id = ts_tree_cursor_current_field_id(cursor.get());
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      if (id == 0 || !ts_node_is_named(child)) continue;
      if (id == compiled.consequence_field) {
        emit(IfPart{IfPart::Kind::Consequence, child});
      } else if (id == compiled.alternative_field) {
        // An else followed by a block is a plain else, an else followed by an if statement is an
        // else-if chain, anything else is passed on as Plain.
        if (is(child, Kind("block"))) {
          emit(IfPart{IfPart::Kind::Else, child});
        } else if (is(child, Kind("if_statement"))) {
          emit(IfPart{IfPart::Kind::ElseIf, child});
        } else {
          emit(IfPart{IfPart::Kind::Plain, child});
        }
      } else if (id == compiled.condition_field || compiled.is_header_field(id)) {
        emit(IfPart{IfPart::Kind::Condition, child});
      }
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
}

// Builds the ancestor chain from the literal itself, then runs the same name search as unit_name.
std::optional<std::string> assigned_name(TSNode literal, std::string_view source) {
  return assigned_name_from(Ancestors(literal), literal, source);
}

}  // namespace marlox::go
