#pragma once

// Small questions that language hooks ask of syntax nodes. Each answers "nothing" for a
// null node instead of failing.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "marlox-core/function_ref.h"

namespace marlox {

bool is_kind(TSNode node, const char* kind);

// The child under the field `name`, or nothing.
std::optional<TSNode> field(TSNode node, std::string_view name);

inline bool same_node(TSNode a, TSNode b) {
  return a.id == b.id;
}

// Calls `visit` with each named child of `node` in order until it answers false.
void for_each_named_child(TSNode node, FunctionRef<bool(TSNode)> visit);

// Position of `child` among the named children of `parent`, comments included.
std::optional<std::uint32_t> named_position(TSNode parent, TSNode child);

// The ancestors of one node, found in a single descent from the root: tree-sitter finds a
// parent by descending from the root, so walking up step by step would repeat that work.
class Ancestors {
 public:
  explicit Ancestors(TSNode node);

  // The parent of the starting node or of one of its ancestors. Walks upwards ask for the
  // parent of the previous answer, which is looked at first.
  std::optional<TSNode> parent_of(TSNode node) const;

 private:
  std::optional<TSNode> nearest(std::size_t count) const;

  TSNode node_;
  std::vector<TSNode> chain_;     // from the root down to the parent
  mutable std::size_t next_ = 0;  // index of the last parent handed out
};

}  // namespace marlox
