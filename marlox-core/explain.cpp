#include "marlox-core/explain.h"

#include <algorithm>
#include <array>

namespace marlox {
namespace {

struct ControlKind {
  std::string_view node_kind;
  IncrementKind kind;
};

// Every branching structure of the grammars this program knows, sorted by node kind.
constexpr std::array kControlKinds = {
    ControlKind{"catch_clause", IncrementKind::Catch},
    ControlKind{"conditional_expression", IncrementKind::Ternary},
    ControlKind{"do_statement", IncrementKind::Loop},
    ControlKind{"enhanced_for_statement", IncrementKind::Loop},
    ControlKind{"except_clause", IncrementKind::Catch},
    ControlKind{"expression_switch_statement", IncrementKind::Switch},
    ControlKind{"for_in_statement", IncrementKind::Loop},
    ControlKind{"for_statement", IncrementKind::Loop},
    ControlKind{"foreach_statement", IncrementKind::Loop},
    ControlKind{"match_expression", IncrementKind::Switch},
    ControlKind{"match_statement", IncrementKind::Switch},
    ControlKind{"select_statement", IncrementKind::Switch},
    ControlKind{"switch_expression", IncrementKind::Switch},
    ControlKind{"switch_statement", IncrementKind::Switch},
    ControlKind{"ternary_expression", IncrementKind::Ternary},
    ControlKind{"type_switch_statement", IncrementKind::Switch},
    ControlKind{"while_statement", IncrementKind::Loop},
};

static_assert(std::is_sorted(kControlKinds.begin(), kControlKinds.end(),
                             [](const ControlKind& a, const ControlKind& b) {
                               return a.node_kind < b.node_kind;
                             }));

}  // namespace

std::string_view increment_kind_name(IncrementKind kind) {
  switch (kind) {
    case IncrementKind::If:
      return "if";
    case IncrementKind::ElseIf:
      return "else_if";
    case IncrementKind::Else:
      return "else";
    case IncrementKind::Loop:
      return "loop";
    case IncrementKind::Switch:
      return "switch";
    case IncrementKind::Catch:
      return "catch";
    case IncrementKind::Ternary:
      return "ternary";
    case IncrementKind::Control:
      return "control";
    case IncrementKind::LogicalSequence:
      return "logical_sequence";
    case IncrementKind::JumpToLabel:
      return "jump_to_label";
    case IncrementKind::Goto:
      return "goto";
    case IncrementKind::Recursion:
      return "recursion";
  }
  return "control";
}

IncrementKind control_kind(std::string_view node_kind) {
  const auto found = std::lower_bound(
      kControlKinds.begin(), kControlKinds.end(), node_kind,
      [](const ControlKind& entry, std::string_view kind) { return entry.node_kind < kind; });
  if (found == kControlKinds.end() || found->node_kind != node_kind) return IncrementKind::Control;
  return found->kind;
}

}  // namespace marlox
