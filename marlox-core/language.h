#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlox {

// What a node kind means to scoring. Every kind a spec does not mention is Other.
enum class Role : std::uint8_t {
  Other = 0,
  If = 1,
  ElseIf = 2,
  Else = 3,
  Control = 4,
  Jump = 5,
  Goto = 6,
  Logical = 7,
  Call = 8,
  Trivia = 9,
};

std::string_view role_name(Role role);

// Flags a node kind may carry independently of its role, as stored in KindInfo::flags.
enum KindFlag : std::uint8_t {
  kUnit = 1,
  kContainer = 2,
  kNesting = 4,
  kDecoration = 8,
  kGrouping = 16,
  kPreamble = 32,
  kBlock = 64,  // statements in a row: where an extraction may take some (`ExtractionSpec`)
};

// One entry of a compiled language's table, indexed by grammar symbol id.
struct KindInfo {
  Role role = Role::Other;
  std::uint8_t flags = 0;

  bool has(KindFlag flag) const { return (flags & flag) != 0; }
};

struct SpecConflict {
  std::string kind;
  Role earlier;
  Role later;
};

// Everything wrong with one spec against one grammar.
struct SpecErrors {
  std::vector<std::string> missing_kinds;   // sorted byte-wise, no duplicates
  std::vector<std::string> missing_fields;  // sorted byte-wise, no duplicates
  std::vector<SpecConflict> conflicts;      // in the order found

  // The sentences of the message, each ending with ". " (so the text ends with a space).
  std::string to_string() const;
};

}  // namespace marlox
