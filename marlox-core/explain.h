#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marlox {

// What caused one increment of a score. The names of `increment_kind_name` are the stable
// vocabulary of the reports.
enum class IncrementKind : std::uint8_t {
  If,
  ElseIf,
  Else,
  Loop,
  Switch,
  Catch,
  Ternary,
  Control,  // a branching structure that its language's `explained_controls` leaves out
  LogicalSequence,
  JumpToLabel,
  Goto,
  Recursion,
};

// One addition to a unit's score, at the node that caused it.
struct Increment {
  std::uint32_t line = 0;       // 1-based
  std::uint32_t column = 0;     // 1-based, in bytes from the start of the line
  std::uint32_t increment = 0;  // what was added to the score
  std::uint32_t nesting = 0;    // the part of `increment` owed to nesting
  IncrementKind kind = IncrementKind::If;
  std::string detail;  // the operator of a logical sequence, the callee of a recursive call

  bool operator==(const Increment&) const = default;
};

// "if", "else_if", "else", "loop", "switch", "catch", "ternary", "control",
// "logical_sequence", "jump_to_label", "goto", "recursion".
std::string_view increment_kind_name(IncrementKind kind);

}  // namespace marlox
