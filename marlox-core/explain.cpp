/*
 * Maps each IncrementKind to the fixed snake_case name that reports and tests use for it.
 */
#include "marlox-core/explain.h"

namespace marlox {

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
  // Reached only for a value outside the listed enumerators, such as an integer cast into the
  // enum; it is named like an unnamed control structure.
  return "control";
}

}  // namespace marlox
