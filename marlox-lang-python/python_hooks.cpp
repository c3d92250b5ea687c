/*
 * Answers the Python-specific questions the spec tables cannot: which keywords are logical
 * operators, what a call's receiver and name are, how functions and lambdas are named, which
 * receivers a method has, which bodies are stubs and where suppression comments may sit. To name a
 * lambda, the code builds one Ancestors chain and walks up it, first to an assignment through
 * parentheses, keyword arguments and calls that take only that lambda, and otherwise to the callee
 * and the argument's position. Kinds and fields are resolved through the kNames table against the
 * compiled Python grammar, and names() hands the same table to the core.
 */
#include "marlox-lang-python/python_hooks.h"

#include <array>
#include <string>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "marlox-core/walk.h"
#include "marlox-lang-python/python.h"

namespace marlox::python {
namespace {

// The node kinds, tokens and field names these hooks ask about, resolved when the
// language is compiled.
constexpr std::array<std::string_view, 18> kKinds = {"argument_list",
                                                     "assignment",
                                                     "attribute",
                                                     "block",
                                                     "call",
                                                     "comment",
                                                     "concatenated_string",
                                                     "conditional_expression",
                                                     "decorated_definition",
                                                     "decorator",
                                                     "ellipsis",
                                                     "expression_statement",
                                                     "identifier",
                                                     "keyword_argument",
                                                     "lambda",
                                                     "module",
                                                     "parenthesized_expression",
                                                     "string"};
// These are the field names passed as Field(...) below.
constexpr std::array<std::string_view, 7> kFields = {"attribute", "function", "left", "name",
                                                     "object",    "right",    "value"};
constexpr std::array<std::string_view, 1> kTokens = {"if"};
constexpr HookNames kNames{kKinds, kTokens, kFields};

using Kind = DeclaredKind<kNames, one_grammar<compiled_python>>;
using Field = DeclaredField<kNames, one_grammar<compiled_python>>;

// The name given to a unit that has no declared, assigned or positional name.
constexpr std::string_view kAnonymous = "<anonymous>";

// Gives nullopt when the field is absent or node_text yields nothing for the child's text.
std::optional<std::string_view> field_text(TSNode node, Field under, std::string_view source) {
  const std::optional<TSNode> found = child(node, under);
  if (!found) return std::nullopt;
  return node_text(*found, source);
}

std::optional<TSNode> first_named_child(TSNode node) {
  if (ts_node_named_child_count(node) == 0) return std::nullopt;
  return ts_node_named_child(node, 0);
}

// ---- Lambda names ----

bool is_lambda_argument(TSNode argument) {
  // A lambda counts whether it is passed bare or as the value of a keyword argument, as in
  // key=lambda: 0.
  if (is(argument, Kind("lambda"))) return true;
  if (!is(argument, Kind("keyword_argument"))) return false;
  const std::optional<TSNode> value = child(argument, Field("value"));
  return value && is(*value, Kind("lambda"));
}

// The call an argument hands its binding through: it must be the only lambda argument.
std::optional<TSNode> call_of_only_lambda(const Ancestors& ancestors, TSNode arguments,
                                          TSNode current) {
  if (!is_sole_match(arguments, current, &is_lambda_argument)) return std::nullopt;
  // An argument_list whose parent is not a call stops the binding.
  const std::optional<TSNode> call = ancestors.parent_of(arguments);
  if (!call || !is(*call, Kind("call"))) return std::nullopt;
  return call;
}

// Walks up from a lambda to the assignment whose value it is.
std::optional<std::string> assigned_name_from(const Ancestors& ancestors, TSNode lambda,
                                              std::string_view source) {
  // Worked example: in x = register(key=lambda: 0) the walk goes from the lambda to
  // keyword_argument, then argument_list, then call, then assignment, and the name is "x"; in h =
  // (lambda: 0) the walk passes through the parentheses and the name is "h".
  TSNode current = lambda;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    if (!parent) return std::nullopt;
    if (is(*parent, Kind("assignment"))) {
      const std::optional<TSNode> right = child(*parent, Field("right"));
      // The chain must be the assignment's right side; reaching an assignment from anywhere else
      // gives no name.
      if (!right || !same_node(*right, current)) return std::nullopt;
      const std::optional<std::string_view> left = field_text(*parent, Field("left"), source);
      if (!left) return std::nullopt;
      // The target's text, such as self.handler, is passed through compact.
      return compact(*left);
    }
    if (is(*parent, Kind("parenthesized_expression"))) {
      current = *parent;
    } else if (is(*parent, Kind("keyword_argument"))) {
      const std::optional<TSNode> value = child(*parent, Field("value"));
      if (!value || !same_node(*value, current)) return std::nullopt;
      current = *parent;
    } else if (is(*parent, Kind("argument_list"))) {
      const std::optional<TSNode> call = call_of_only_lambda(ancestors, *parent, current);
      if (!call) return std::nullopt;
      current = *call;
    } else {
      // Any other parent, such as a list, subscript or return, ends the walk without a name.
      return std::nullopt;
    }
  }
}

// Position of `child` among the named children of `parent` that are not comments.
std::optional<std::uint32_t> argument_position(TSNode parent, TSNode child) {
  // Stays nullopt when `child` is not among the named children.
  std::optional<std::uint32_t> position;
  std::uint32_t index = 0;
  for_each_named_child(parent, [&](TSNode candidate) {
    if (same_node(candidate, child)) {
      position = index;
      return false;
    }
    // Comments are skipped, so in f(# note, a, lambda: 0) the lambda's position is 1; keyword
    // arguments are counted like any other argument.
    if (!is(candidate, Kind("comment"))) ++index;
    return true;
  });
  return position;
}

// A lambda passed to a call is named after the callee expression and its position, as in
// register#1, unless the callee is itself a call, subscript or literal.
std::optional<std::string> positional_name(const Ancestors& ancestors, TSNode lambda,
                                           std::string_view source) {
  TSNode subject = lambda;
  std::optional<TSNode> parent = ancestors.parent_of(subject);
  // A keyword argument's position is that of its keyword_argument node, not of the lambda inside
  // it.
  if (parent && is(*parent, Kind("keyword_argument"))) {
    subject = *parent;
    parent = ancestors.parent_of(subject);
  }
  if (!parent || !is(*parent, Kind("argument_list"))) return std::nullopt;
  const std::optional<TSNode> call = ancestors.parent_of(*parent);
  if (!call || !is(*call, Kind("call"))) return std::nullopt;
  const std::optional<std::string> callee = callee_text(*call, *parent, source, "([{");
  const std::optional<std::uint32_t> position = argument_position(*parent, subject);
  if (!callee || !position) return std::nullopt;
  // The marlox:: qualifier is required: unqualified lookup would find this function, which has the
  // same name, and stop there.
  return marlox::positional_name(*callee, *position);
}

// The Ancestors chain is built once and shared by both walks, and an assignment wins over
// position, so x = f(lambda: 0) is named "x".
UnitName lambda_name(TSNode lambda, std::string_view source) {
  const Ancestors ancestors(lambda);
  if (std::optional<std::string> assigned = assigned_name_from(ancestors, lambda, source)) {
    return UnitName{std::move(*assigned), std::nullopt, NameOrigin::Assigned};
  }
  if (std::optional<std::string> positional = positional_name(ancestors, lambda, source)) {
    return UnitName{std::move(*positional), std::nullopt, NameOrigin::Positional};
  }
  return UnitName{std::string(kAnonymous), std::nullopt, NameOrigin::Anonymous};
}

// ---- Function names ----

// The qualifier of a decorator written as <function name>.<attribute>, such as .setter.
std::optional<std::string> decorator_qualifier(TSNode decorator, std::string_view name,
                                               std::string_view source) {
  const std::optional<TSNode> expression = first_named_child(decorator);
  if (!expression || !is(*expression, Kind("attribute"))) return std::nullopt;
  const std::optional<std::string_view> object = field_text(*expression, Field("object"), source);
  // The decorator's object must be this function's own name; @prop.setter over def prop gives
  // ".setter", and a decorator on some other name gives nothing.
  if (!object || *object != name) return std::nullopt;
  const std::optional<std::string_view> attribute =
      field_text(*expression, Field("attribute"), source);
  if (!attribute) return std::nullopt;
  return "." + std::string(*attribute);
}

UnitName function_name(TSNode function, std::string_view source) {
  const std::optional<std::string_view> name = field_text(function, Field("name"), source);
  // A definition without a name field gets the anonymous name.
  if (!name) return UnitName{std::string(kAnonymous), std::nullopt, NameOrigin::Anonymous};
  std::optional<std::string> qualifier;
  // A decorated_definition wraps the definition directly, so the immediate parent is enough here.
  const TSNode parent = ts_node_parent(function);
  if (is(parent, Kind("decorated_definition"))) {
    for_each_named_child(parent, [&](TSNode child) {
      if (is(child, Kind("decorator"))) qualifier = decorator_qualifier(child, *name, source);
      // Returning !qualifier stops the loop at the first decorator that yields a qualifier; until
      // one does, the value stays nullopt.
      return !qualifier;
    });
  }
  return UnitName{std::string(*name), std::move(qualifier), NameOrigin::Declared};
}

// ---- Bodies ----

bool is_ellipsis_statement(TSNode statement) {
  // Matches a bare ellipsis or an expression statement that holds only `...`.
  if (is(statement, Kind("ellipsis"))) return true;
  if (!is(statement, Kind("expression_statement"))) return false;
  return ts_node_named_child_count(statement) == 1 &&
         is(ts_node_named_child(statement, 0), Kind("ellipsis"));
}

bool is_docstring(TSNode statement) {
  if (!is(statement, Kind("expression_statement")) || ts_node_named_child_count(statement) != 1) {
    return false;
  }
  TSNode expression = ts_node_named_child(statement, 0);
  // Parentheses are unwrapped, so ("doc") counts, and so does a concatenated "a" "b"; empty
  // parentheses mean no docstring.
  while (is(expression, Kind("parenthesized_expression"))) {
    const std::optional<TSNode> inner = first_named_child(expression);
    if (!inner) return false;
    expression = *inner;
  }
  return is(expression, Kind("string")) || is(expression, Kind("concatenated_string"));
}

// Whether a body holds nothing but an optional docstring, then `...` statements, with
// comments anywhere.
bool is_stub(TSNode body) {
  // Example: a body of a docstring followed by `...` goes Start, then AfterDocstring, then
  // Ellipses, and is a stub. A body of `pass`, or of only a docstring, or of only comments, is not
  // a stub.
  enum class Stage { Start, AfterDocstring, Ellipses };
  Stage stage = Stage::Start;
  bool code = false;
  for_each_named_child(body, [&](TSNode statement) {
    if (is(statement, Kind("comment"))) return true;
    // Only the first statement can be a docstring, so a string after `...` counts as code and ends
    // the loop.
    if (stage == Stage::Start && is_docstring(statement)) {
      stage = Stage::AfterDocstring;
    } else if (is_ellipsis_statement(statement)) {
      stage = Stage::Ellipses;
    } else {
      code = true;
    }
    return !code;
  });
  return stage == Stage::Ellipses && !code;
}

// ---- Anchors ----

// The statement that holds a lambda: its highest ancestor below a block or the module.
TSNode enclosing_statement(const Ancestors& ancestors, TSNode lambda) {
  TSNode current = lambda;
  for (;;) {
    const std::optional<TSNode> parent = ancestors.parent_of(current);
    // For x = lambda: 0 at module level this returns the expression_statement; a node with no
    // recorded parent returns itself.
    if (!parent || is(*parent, Kind("block")) || is(*parent, Kind("module"))) return current;
    current = *parent;
  }
}

// The block whose first statement `node` is, comments aside.
std::optional<TSNode> block_led_by(const Ancestors& ancestors, TSNode node) {
  const std::optional<TSNode> block = ancestors.parent_of(node);
  if (!block || !is(*block, Kind("block"))) return std::nullopt;
  bool first = false;
  for_each_named_child(*block, [&](TSNode child) {
    // The loop stops at the first non-comment child, so `first` is decided by that child alone.
    if (is(child, Kind("comment"))) return true;
    first = same_node(child, node);
    return false;
  });
  if (!first) return std::nullopt;
  return block;
}

}  // namespace

HookNames PythonHooks::names() const {
  return kNames;
}

// Python has no xor, and `not` is not one of these binary operators.
std::optional<std::string_view> PythonHooks::normalize_logical_operator(std::string_view op) const {
  if (op == "or") return "||";
  if (op == "and") return "&&";
  return std::nullopt;
}

std::optional<Callee> PythonHooks::resolve_callee(TSNode call) const {
  const std::optional<TSNode> function = child(call, Field("function"));
  if (!function) return std::nullopt;
  // f() gives name f with no receiver; a.b.c() gives receiver a.b and name c; callees such as
  // f()() or x[0]() give nothing.
  if (is(*function, Kind("identifier"))) return Callee{std::nullopt, *function};
  if (!is(*function, Kind("attribute"))) return std::nullopt;
  const std::optional<TSNode> name = child(*function, Field("attribute"));
  if (!name) return std::nullopt;
  // If the attribute has no object field, the receiver is nullopt.
  return Callee{child(*function, Field("object")), *name};
}

UnitName PythonHooks::unit_name(TSNode unit, std::string_view source) const {
  // Any unit that is not a lambda is named as a function definition.
  if (is(unit, Kind("lambda"))) return lambda_name(unit, source);
  return function_name(unit, source);
}

UnitScope PythonHooks::unit_scope(TSNode, std::string_view,
                                  std::optional<std::string_view> container) const {
  // Outside a class there are no receivers and bare calls are allowed.
  if (!container) return UnitScope{{}, std::nullopt, true};
  std::string dotted;
  std::string_view rest = *container;
  // Example: container "Outer::Inner" becomes "Outer.Inner", giving the receivers self, cls and
  // Outer.Inner.
  for (std::size_t separator; (separator = rest.find("::")) != std::string_view::npos;) {
    dotted.append(rest.substr(0, separator)).append(".");
    rest.remove_prefix(separator + 2);
  }
  dotted.append(rest);
  return UnitScope{{"self", "cls", std::move(dotted)}, std::nullopt, false};
}

std::optional<std::string> PythonHooks::container_name(TSNode container,
                                                       std::string_view source) const {
  const std::optional<std::string_view> name = field_text(container, Field("name"), source);
  if (!name) return std::nullopt;
  return std::string(*name);
}

void PythonHooks::suppression_anchors(TSNode unit, std::string_view source,
                                      FunctionRef<void(TSNode)> visit) const {
  // The unit is always an anchor. So is a decorated_definition wrapping it, the whole statement of
  // an assigned lambda, and a block that the definition (or its decorated wrapper) leads. For
  // example, a decorated def that comes first in a class body gives three anchors.
  visit(unit);
  const Ancestors ancestors(unit);
  TSNode definition = unit;
  if (const std::optional<TSNode> parent = ancestors.parent_of(unit);
      parent && is(*parent, Kind("decorated_definition"))) {
    visit(*parent);
    definition = *parent;
  }
  if (is(unit, Kind("lambda")) && assigned_name_from(ancestors, unit, source)) {
    visit(enclosing_statement(ancestors, unit));
  }
  if (const std::optional<TSNode> block = block_led_by(ancestors, definition)) visit(*block);
}

void PythonHooks::if_parts(TSNode node, const CompiledLanguage& compiled,
                           FunctionRef<void(const IfPart&)> emit) const {
  // An elif clause yields only its condition and then its consequence. A field id of zero means
  // the compiled grammar has no such field, and that part is skipped, as is a missing child.
  if (compiled.kind(node).role != Role::ElseIf) {
    if_parts_by_fields(node, compiled, emit);
    return;
  }
  if (compiled.condition_field != 0) {
    const TSNode condition = ts_node_child_by_field_id(node, compiled.condition_field);
    if (!ts_node_is_null(condition)) emit(IfPart{IfPart::Kind::Condition, condition});
  }
  if (compiled.consequence_field != 0) {
    const TSNode consequence = ts_node_child_by_field_id(node, compiled.consequence_field);
    if (!ts_node_is_null(consequence)) emit(IfPart{IfPart::Kind::Consequence, consequence});
  }
}

std::optional<TSNode> PythonHooks::unit_body(TSNode unit, const CompiledLanguage& compiled) const {
  if (compiled.body_field == 0) return std::nullopt;
  const TSNode body = ts_node_child_by_field_id(unit, compiled.body_field);
  // A stub body gives no body, so def f(): ... has nothing to score.
  if (ts_node_is_null(body) || is_stub(body)) return std::nullopt;
  return body;
}

bool PythonHooks::is_control_header(TSNode control, TSNode child) const {
  // In `a if c else b` only c is the header. `previous` tracks the last sibling that is not extra,
  // so a comment between `if` and c does not hide the keyword. The first operand has no previous
  // sibling, and the last follows `else`.
  if (!is(control, Kind("conditional_expression"))) return false;
  // The condition is what follows the `if` keyword; comments between them are extras.
  std::optional<TSNode> previous;
  ScopedCursor cursor(control);
  if (!ts_tree_cursor_goto_first_child(cursor.get())) return false;
  do {
    const TSNode sibling = ts_tree_cursor_current_node(cursor.get());
    if (same_node(sibling, child)) {
      return previous && !ts_node_is_named(*previous) && is(*previous, Kind::token("if"));
    }
    if (!ts_node_is_extra(sibling)) previous = sibling;
  } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  return false;
}

// A public entry point that builds its own Ancestors chain for a single lookup.
std::optional<std::string> assigned_name(TSNode lambda, std::string_view source) {
  return assigned_name_from(Ancestors(lambda), lambda, source);
}

}  // namespace marlox::python
