#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace marlox {

// Where a tree holds code its grammar could not read. A place is a MISSING node (a token
// the parser assumed) or an ERROR node (text it could not fit) that holds no further
// ERROR or MISSING node: the parser wraps what it could read around the trouble in outer
// ERROR nodes, so the innermost one is nearest to it.
struct ParseErrors {
  TSPoint start{};  // of the first place in document order: 0-based row, byte column
  std::uint32_t start_byte = 0;
  std::size_t places = 0;

  std::uint32_t line() const { return start.row + 1; }
  std::uint32_t column() const { return start.column + 1; }  // 1-based, in bytes
};

// Nothing when the tree below `root` reads cleanly, which costs one flag of `root`; else
// the first place and the number of places. Iterative, so any depth of tree is fine.
std::optional<ParseErrors> find_parse_errors(TSNode root);

}  // namespace marlox
