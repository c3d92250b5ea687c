#include "marlox-core/walk.h"

#include <algorithm>
#include <limits>
#include <ranges>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"

namespace marlox {
namespace {

// An else or else-if branch is shown at its keyword: the clause that holds the branch
// when there is one, else the keyword token just before it, else the branch itself.
TSNode branch_keyword(TSNode branch, TSNode chain) {
  const TSNode parent = ts_node_parent(branch);
  if (!ts_node_is_null(parent) && !ts_node_eq(parent, chain)) return parent;
  const TSNode before = ts_node_prev_sibling(branch);
  if (!ts_node_is_null(before) && !ts_node_is_named(before)) return before;
  return branch;
}

// Describes one increment caused by `at`; `chain` is the if (or else-if) that an else or
// else-if branch belongs to. Out of line, so that the recursive steps of the walk keep
// their small frames.
[[gnu::noinline, gnu::cold]] void record(const WalkContext& context, std::uint32_t amount,
                                         IncrementKind kind, const TSNode& at,
                                         std::uint32_t nesting, std::string_view detail,
                                         const TSNode* chain) {
  const TSNode place = chain ? branch_keyword(at, *chain) : at;
  const TSPoint start = ts_node_start_point(place);
  if (kind == IncrementKind::Control) kind = context.compiled.control_increment(at);
  context.increments->push_back(
      Increment{start.row + 1, start.column + 1, amount, nesting, kind, std::string(detail)});
}

// Scores and nesting levels stop at the largest value instead of wrapping around, so
// that no amount of code can make a unit look simple.
constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

constexpr std::uint32_t deeper(std::uint32_t nesting) {
  return saturating_add(nesting, 1);
}

// Every addition to a score goes through here, so that an explanation cannot drift from
// the score it explains. `nesting` is the share of `amount` owed to nesting; what is
// recorded is what the score really gained.
inline void add(std::uint32_t amount, IncrementKind kind, const TSNode& at, std::uint32_t nesting,
                const WalkContext& context, std::uint32_t& score, std::string_view detail = {},
                const TSNode* chain = nullptr) {
  const std::uint32_t before = score;
  score = saturating_add(score, amount);
  if (context.increments != nullptr) [[unlikely]] {
    const std::uint32_t gained = score - before;
    record(context, gained, kind, at, std::min(nesting, gained), detail, chain);
  }
}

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

// A boolean operator of a sequence: its canonical text and the token it was read from.
struct LogicalOperator {
  std::string_view text;
  TSNode node;
};

// An operand of a boolean sequence. When the grammar bound a postfix chain over a boolean
// expression before it (`Hooks::misbound_logical`), `misbound` is that expression, whose
// operators the sequence took, and `last` its last operand, which the chain really holds.
struct Operand {
  TSNode node;
  TSNode misbound{};
  TSNode last{};
};

// A boolean expression laid out flat: operators and operands in source order.
struct LogicalSequence {
  std::vector<LogicalOperator> operators;
  std::vector<Operand> operands;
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

void flatten_misbound(TSNode operand, TSNode misbound, const WalkContext& context,
                      LogicalSequence& sequence);

void flatten_operand(std::optional<TSNode> operand, const WalkContext& context,
                     LogicalSequence& sequence) {
  if (!operand) return;
  const DepthStep step(context.depth);
  if (!step.entered()) return;
  const TSNode unwrapped = unwrap_grouping(*operand, context.compiled);
  if (const auto op = logical_operator(unwrapped, context.compiled, context.source)) {
    flatten_logical(unwrapped, *op, context, sequence);
    return;
  }
  const auto misbound = context.compiled.spec->hooks.misbound_logical(unwrapped);
  if (misbound && logical_operator(*misbound, context.compiled, context.source)) {
    flatten_misbound(unwrapped, *misbound, context, sequence);
  } else {
    sequence.operands.push_back(Operand{unwrapped});
  }
}

// The operators of `misbound` and of the boolean expressions on its right join the sequence;
// the chain `operand` holds the last operand among them.
void flatten_misbound(TSNode operand, TSNode misbound, const WalkContext& context,
                      LogicalSequence& sequence) {
  TSNode last = misbound;
  while (const auto op = logical_operator(last, context.compiled, context.source)) {
    flatten_operand(child_by_field(last, context.compiled.left_field), context, sequence);
    sequence.operators.push_back(
        LogicalOperator{*op, ts_node_child_by_field_id(last, context.compiled.operator_field)});
    const std::optional<TSNode> right = child_by_field(last, context.compiled.right_field);
    if (!right) return;
    last = *right;
  }
  sequence.operands.push_back(Operand{operand, misbound, last});
}

void flatten_logical(TSNode node, std::string_view op, const WalkContext& context,
                     LogicalSequence& sequence) {
  flatten_operand(child_by_field(node, context.compiled.left_field), context, sequence);
  // `op` was read from this child, so it exists.
  sequence.operators.push_back(
      LogicalOperator{op, ts_node_child_by_field_id(node, context.compiled.operator_field)});
  flatten_operand(child_by_field(node, context.compiled.right_field), context, sequence);
}

// Each run of equal adjacent operators adds 1, at the operator that starts it.
void add_operator_runs(const std::vector<LogicalOperator>& operators, const WalkContext& context,
                       std::uint32_t& score) {
  for (std::size_t i = 0; i < operators.size(); ++i) {
    if (i > 0 && operators[i].text == operators[i - 1].text) continue;
    add(1, IncrementKind::LogicalSequence, operators[i].node, 0, context, score, operators[i].text);
  }
}

void walk_chain(const Operand& operand, std::uint32_t nesting, const WalkContext& context,
                std::uint32_t& score);

// The handlers below stay out of line so that the frame of the recursive `walk` stays
// small: a deeply nested file recurses through it once per level.
[[gnu::noinline]] void walk_logical(TSNode node, std::string_view op, std::uint32_t nesting,
                                    const WalkContext& context, std::uint32_t& score) {
  LogicalSequence sequence;
  flatten_logical(node, op, context, sequence);
  add_operator_runs(sequence.operators, context, score);
  for (const Operand& operand : sequence.operands) {
    if (ts_node_is_null(operand.misbound)) {
      walk(operand.node, nesting, context, score);
    } else {
      walk_chain(operand, nesting, context, score);
    }
  }
}

// The callee's name node when `call` is a call of the unit itself.
std::optional<TSNode> recursive_callee(TSNode call, const WalkContext& context) {
  if (!context.unit) return std::nullopt;
  const Hooks& hooks = context.compiled.spec->hooks;
  const std::optional<Callee> callee = hooks.resolve_callee(call);
  if (!callee) return std::nullopt;
  if (node_text(callee->name, context.source) != context.unit_name) return std::nullopt;
  if (callee->receiver) {
    const std::optional<std::string_view> receiver = node_text(*callee->receiver, context.source);
    if (!receiver) return std::nullopt;
    const auto& receivers = context.scope.receivers;
    if (std::find(receivers.begin(), receivers.end(), *receiver) == receivers.end()) {
      return std::nullopt;
    }
  } else if (!context.scope.bare_calls) {
    return std::nullopt;
  }
  if (!hooks.call_reaches_unit(call, *context.unit, context.source)) return std::nullopt;
  return callee->name;
}

[[gnu::noinline]] void score_recursion(TSNode call, const WalkContext& context,
                                       std::uint32_t& score) {
  if (const auto callee = recursive_callee(call, context)) {
    add(1, IncrementKind::Recursion, *callee, 0, context, score, context.unit_name);
  }
}

// Walks a chain whose misbound boolean expression the sequence took apart, in source order:
// in place of that expression only its last operand, which the chain holds, then each link
// from the innermost out, as `walk` would.
[[gnu::noinline]] void walk_chain(const Operand& operand, std::uint32_t nesting,
                                  const WalkContext& context, std::uint32_t& score) {
  struct Link {
    TSNode node;
    TSNode inner;  // the child that holds the rest of the chain
  };
  std::vector<Link> links;
  for (TSNode node = operand.node; !ts_node_eq(node, operand.misbound);) {
    const TSNode inner = ts_node_child_with_descendant(node, operand.misbound);
    if (ts_node_is_null(inner)) return;
    links.push_back(Link{node, inner});
    node = inner;
  }
  const DepthStep step(context.depth);
  if (!step.entered()) return;
  walk(operand.last, nesting, context, score);
  for (const Link& link : std::ranges::reverse_view(links)) {
    if (context.compiled.kind(link.node).role == Role::Call) {
      score_recursion(link.node, context, score);
    }
    const std::uint32_t count = ts_node_named_child_count(link.node);
    for (std::uint32_t i = 0; i < count; ++i) {
      const TSNode child = ts_node_named_child(link.node, i);
      if (!ts_node_eq(child, link.inner)) walk(child, nesting, context, score);
    }
  }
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
    walk(child, header ? nesting : deeper(nesting), context, score);
  } while (ts_tree_cursor_goto_next_sibling(c));
}

// Handles the parts of one if chain; every part's nesting derives from the chain's start.
struct IfPartWalker {
  std::uint32_t nesting;
  const WalkContext& context;
  std::uint32_t& score;
  const TSNode* chain;  // the if or else-if whose parts these are

  void operator()(const IfPart& part) const {
    switch (part.kind) {
      case IfPart::Kind::Condition:
      case IfPart::Kind::Plain:
        if (part.node) walk(*part.node, nesting, context, score);
        break;
      case IfPart::Kind::Consequence:
        if (part.node) walk(*part.node, deeper(nesting), context, score);
        break;
      case IfPart::Kind::ElseIf:
        add_branch(IncrementKind::ElseIf, part);
        if (part.node) continue_chain(*part.node);
        break;
      case IfPart::Kind::Else:
        add_branch(IncrementKind::Else, part);
        if (part.node) walk(*part.node, deeper(nesting), context, score);
        break;
    }
  }

  // The parts of an else-if belong to the same chain, at the same nesting.
  [[gnu::noinline]] void continue_chain(TSNode else_if) const {
    const DepthStep step(context.depth);
    if (!step.entered()) return;
    const IfPartWalker next{nesting, context, score, &else_if};
    context.compiled.spec->hooks.if_parts(else_if, context.compiled, next);
  }

  // A branch without a node of its own is shown at its chain.
  [[gnu::noinline]] void add_branch(IncrementKind kind, const IfPart& part) const {
    if (part.node) {
      add(1, kind, *part.node, 0, context, score, {}, chain);
    } else {
      add(1, kind, *chain, 0, context, score);
    }
  }
};

[[gnu::noinline]] void walk_if(TSNode node, std::uint32_t nesting, const WalkContext& context,
                               std::uint32_t& score) {
  const IfPartWalker parts{nesting, context, score, &node};
  context.compiled.spec->hooks.if_parts(node, context.compiled, parts);
}

void walk_by_role(TSNode node, Role role, std::uint32_t nesting, const WalkContext& context,
                  std::uint32_t& score) {
  const Hooks& hooks = context.compiled.spec->hooks;
  switch (role) {
    case Role::If:
      add(deeper(nesting), IncrementKind::If, node, nesting, context, score);
      walk_if(node, nesting, context, score);
      return;
    case Role::ElseIf:
      walk_children(node, nesting, context, score);
      return;
    case Role::Else:
      add(1, IncrementKind::Else, node, 0, context, score);
      walk_children(node, nesting, context, score);
      return;
    case Role::Control:
      add(deeper(nesting), IncrementKind::Control, node, nesting, context, score);
      walk_control(node, nesting, context, score);
      return;
    case Role::Jump:
      if (hooks.is_penalized_jump(node, context.source)) {
        add(1, IncrementKind::JumpToLabel, node, 0, context, score);
      }
      return;
    case Role::Goto:
      add(1, IncrementKind::Goto, node, 0, context, score);
      return;
    case Role::Logical:
      if (const auto op = logical_operator(node, context.compiled, context.source)) {
        walk_logical(node, *op, nesting, context, score);
      } else {
        walk_children(node, nesting, context, score);
      }
      return;
    case Role::Call:
      score_recursion(node, context, score);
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
  const DepthStep step(context.depth);
  if (!step.entered()) return;
  const KindInfo info = context.compiled.kind(node);
  if (context.stop_at_units) {
    if (info.has(kUnit)) return;
    if (info.has(kContainer)) {
      walk_children(node, nesting, context, score);
      return;
    }
  }
  if (info.has(kNesting)) {
    walk_children(node, deeper(nesting), context, score);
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
