#include "marlox-core/walk.h"

#include <algorithm>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"

namespace marlox {
namespace {

std::optional<TSNode> child_by_field(TSNode node, TSFieldId field) {
  if (field == 0) return std::nullopt;
  const TSNode child = ts_node_child_by_field_id(node, field);
  if (ts_node_is_null(child)) return std::nullopt;
  return child;
}

// The canonical boolean operator of a Logical node, or nothing when it has none.
std::optional<std::string_view> logical_operator(TSNode node, const CompiledLanguage& compiled,
                                                 std::string_view source) {
  if (compiled.kind(node).role != Role::Logical) return std::nullopt;
  const std::optional<TSNode> op = child_by_field(node, compiled.operator_field);
  if (!op) return std::nullopt;
  const std::optional<std::string_view> text = node_text(*op, source);
  if (!text) return std::nullopt;
  return compiled.spec->hooks.normalize_logical_operator(*text);
}

// A boolean expression laid out flat: operators and operands in source order.
struct LogicalSequence {
  std::vector<std::string_view> operators;
  std::vector<TSNode> operands;
};

TSNode unwrap_grouping(TSNode node, const CompiledLanguage& compiled) {
  while (compiled.kind(node).has(kGrouping)) {
    const std::optional<TSNode> inner = first_significant_child(node, compiled);
    if (!inner) break;
    node = *inner;
  }
  return node;
}

void flatten_logical(TSNode node, std::string_view op, const WalkContext& context,
                     LogicalSequence& sequence);

void flatten_operand(std::optional<TSNode> operand, const WalkContext& context,
                     LogicalSequence& sequence) {
  if (!operand) return;
  const TSNode unwrapped = unwrap_grouping(*operand, context.compiled);
  if (const auto op = logical_operator(unwrapped, context.compiled, context.source)) {
    flatten_logical(unwrapped, *op, context, sequence);
  } else {
    sequence.operands.push_back(unwrapped);
  }
}

void flatten_logical(TSNode node, std::string_view op, const WalkContext& context,
                     LogicalSequence& sequence) {
  flatten_operand(child_by_field(node, context.compiled.left_field), context, sequence);
  sequence.operators.push_back(op);
  flatten_operand(child_by_field(node, context.compiled.right_field), context, sequence);
}

std::uint32_t count_operator_runs(const std::vector<std::string_view>& operators) {
  std::uint32_t runs = 0;
  for (std::size_t i = 0; i < operators.size(); ++i) {
    if (i == 0 || operators[i] != operators[i - 1]) ++runs;
  }
  return runs;
}

// The handlers below stay out of line so that the frame of the recursive `walk` stays
// small: a deeply nested file recurses through it once per level.
[[gnu::noinline]] void walk_logical(TSNode node, std::string_view op, std::uint32_t nesting,
                                    const WalkContext& context, std::uint32_t& score) {
  LogicalSequence sequence;
  flatten_logical(node, op, context, sequence);
  score += count_operator_runs(sequence.operators);
  for (const TSNode operand : sequence.operands) walk(operand, nesting, context, score);
}

[[gnu::noinline]] bool is_recursive_call(TSNode call, const WalkContext& context) {
  if (!context.unit) return false;
  const Hooks& hooks = context.compiled.spec->hooks;
  const std::optional<Callee> callee = hooks.resolve_callee(call);
  if (!callee) return false;
  if (node_text(callee->name, context.source) != context.unit_name) return false;
  if (callee->receiver) {
    const std::optional<std::string_view> receiver = node_text(*callee->receiver, context.source);
    if (!receiver) return false;
    const auto& receivers = context.scope.receivers;
    if (std::find(receivers.begin(), receivers.end(), *receiver) == receivers.end()) return false;
  } else if (!context.scope.bare_calls) {
    return false;
  }
  return hooks.call_reaches_unit(call, *context.unit, context.source);
}

// Header children stay at the structure's nesting; everything else is one level deeper.
[[gnu::noinline]] void walk_control(TSNode node, std::uint32_t nesting, const WalkContext& context,
                                    std::uint32_t& score) {
  const CompiledLanguage& compiled = context.compiled;
  std::optional<std::uint32_t> body_start;
  if (const auto body = child_by_field(node, compiled.body_field)) {
    body_start = ts_node_start_byte(*body);
  }
  const PooledCursor cursor(context.cursors, node);
  TSTreeCursor* c = cursor.get();
  if (!ts_tree_cursor_goto_first_child(c)) return;
  do {
    const TSNode child = ts_tree_cursor_current_node(c);
    if (!ts_node_is_named(child)) continue;
    const bool header = compiled.is_header_field(ts_tree_cursor_current_field_id(c)) ||
                        (body_start && ts_node_end_byte(child) <= *body_start) ||
                        compiled.spec->hooks.is_control_header(node, child);
    walk(child, header ? nesting : nesting + 1, context, score);
  } while (ts_tree_cursor_goto_next_sibling(c));
}

// Handles the parts of one if chain; every part's nesting derives from the chain's start.
struct IfPartWalker {
  std::uint32_t nesting;
  const WalkContext& context;
  std::uint32_t& score;

  void operator()(const IfPart& part) const {
    switch (part.kind) {
      case IfPart::Kind::Condition:
      case IfPart::Kind::Plain:
        if (part.node) walk(*part.node, nesting, context, score);
        break;
      case IfPart::Kind::Consequence:
        if (part.node) walk(*part.node, nesting + 1, context, score);
        break;
      case IfPart::Kind::ElseIf:
        score += 1;
        if (part.node) context.compiled.spec->hooks.if_parts(*part.node, context.compiled, *this);
        break;
      case IfPart::Kind::Else:
        score += 1;
        if (part.node) walk(*part.node, nesting + 1, context, score);
        break;
    }
  }
};

[[gnu::noinline]] void walk_if(TSNode node, std::uint32_t nesting, const WalkContext& context,
                               std::uint32_t& score) {
  const IfPartWalker parts{nesting, context, score};
  context.compiled.spec->hooks.if_parts(node, context.compiled, parts);
}

void walk_by_role(TSNode node, Role role, std::uint32_t nesting, const WalkContext& context,
                  std::uint32_t& score) {
  const Hooks& hooks = context.compiled.spec->hooks;
  switch (role) {
    case Role::If:
      score += nesting + 1;
      walk_if(node, nesting, context, score);
      return;
    case Role::ElseIf:
      walk_children(node, nesting, context, score);
      return;
    case Role::Else:
      score += 1;
      walk_children(node, nesting, context, score);
      return;
    case Role::Control:
      score += nesting + 1;
      walk_control(node, nesting, context, score);
      return;
    case Role::Jump:
      if (hooks.is_penalized_jump(node, context.source)) score += 1;
      return;
    case Role::Goto:
      score += 1;
      return;
    case Role::Logical:
      if (const auto op = logical_operator(node, context.compiled, context.source)) {
        walk_logical(node, *op, nesting, context, score);
      } else {
        walk_children(node, nesting, context, score);
      }
      return;
    case Role::Call:
      if (is_recursive_call(node, context)) score += 1;
      walk_children(node, nesting, context, score);
      return;
    case Role::Other:
    case Role::Trivia:
      walk_children(node, nesting, context, score);
      return;
  }
}

}  // namespace

void walk(TSNode node, std::uint32_t nesting, const WalkContext& context, std::uint32_t& score) {
  const KindInfo info = context.compiled.kind(node);
  if (context.stop_at_units) {
    if (info.has(kUnit)) return;
    if (info.has(kContainer)) {
      walk_children(node, nesting, context, score);
      return;
    }
  }
  if (info.has(kNesting)) {
    walk_children(node, nesting + 1, context, score);
    return;
  }
  walk_by_role(node, info.role, nesting, context, score);
}

void walk_children(TSNode node, std::uint32_t nesting, const WalkContext& context,
                   std::uint32_t& score) {
  if (ts_node_named_child_count(node) == 0) return;
  const PooledCursor cursor(context.cursors, node);
  TSTreeCursor* c = cursor.get();
  if (!ts_tree_cursor_goto_first_child(c)) return;
  do {
    const TSNode child = ts_tree_cursor_current_node(c);
    if (ts_node_is_named(child)) walk(child, nesting, context, score);
  } while (ts_tree_cursor_goto_next_sibling(c));
}

std::optional<TSNode> first_significant_child(TSNode node, const CompiledLanguage& compiled) {
  const std::uint32_t count = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(node, i);
    if (compiled.kind(child).role != Role::Trivia) return child;
  }
  return std::nullopt;
}

namespace {

// An else clause holding an if statement continues the chain as an else-if.
void emit_else(TSNode clause, const CompiledLanguage& compiled,
               FunctionRef<void(const IfPart&)> emit) {
  std::optional<TSNode> body = child_by_field(clause, compiled.else_body_field);
  if (!body) body = first_significant_child(clause, compiled);
  if (!body) {
    emit(IfPart{IfPart::Kind::Else, std::nullopt});
  } else if (compiled.kind(*body).role == Role::If) {
    emit(IfPart{IfPart::Kind::ElseIf, body});
  } else {
    emit(IfPart{IfPart::Kind::Else, body});
  }
}

}  // namespace

void if_parts_by_fields(TSNode node, const CompiledLanguage& compiled,
                        FunctionRef<void(const IfPart&)> emit) {
  if (const auto condition = child_by_field(node, compiled.condition_field)) {
    emit(IfPart{IfPart::Kind::Condition, condition});
  }
  if (compiled.kind(node).role == Role::ElseIf) {
    if (const auto body = child_by_field(node, compiled.body_field)) {
      emit(IfPart{IfPart::Kind::Consequence, body});
    }
    return;
  }
  if (const auto consequence = child_by_field(node, compiled.consequence_field)) {
    emit(IfPart{IfPart::Kind::Consequence, consequence});
  }
  if (compiled.alternative_field == 0) return;

  ScopedCursor cursor(node);
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      if (ts_tree_cursor_current_field_id(cursor.get()) != compiled.alternative_field) continue;
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      switch (compiled.kind(child).role) {
        case Role::ElseIf:
          emit(IfPart{IfPart::Kind::ElseIf, child});
          break;
        case Role::Else:
          emit_else(child, compiled, emit);
          break;
        default:
          emit(IfPart{IfPart::Kind::Plain, child});
          break;
      }
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
}

}  // namespace marlox
