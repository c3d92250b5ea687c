#pragma once

// Small questions that language hooks ask of syntax nodes. Each answers "nothing" for a
// null node instead of failing.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "marlox-base/function_ref.h"

namespace marlox {

inline bool same_node(TSNode a, TSNode b) {
  return a.id == b.id;
}

// Calls `visit` with each named child of `node` in order until it answers false.
void for_each_named_child(TSNode node, FunctionRef<bool(TSNode)> visit);

// Whether `node` is the only named child of `parent` that `matches`: a function passed to a
// call hands the call's binding through only when no other argument is function-like.
bool is_sole_match(TSNode parent, TSNode node, FunctionRef<bool(TSNode)> matches);

// "&&" and "||" as they are, nothing for any other operator: the boolean operators of the
// languages with C's syntax.
std::optional<std::string_view> symbolic_logical_operator(std::string_view op);

// The suppression anchors of a unit that may be bound to a name: the anchor found without
// following calls, then, when the unit is `bound` to a name, the anchor found through the
// calls it is handed through, if that is another node.
void visit_anchors(FunctionRef<TSNode(bool follow_calls)> anchor_of, FunctionRef<bool()> bound,
                   FunctionRef<void(TSNode)> visit);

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
