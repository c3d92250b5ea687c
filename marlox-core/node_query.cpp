/*
 * Answers the node questions of node_query.h with tree-sitter cursors and node ids. Walks over
 * named children use one ScopedCursor per call and stop as soon as the visitor answers false;
 * is_sole_match and named_position are built on that walk. Ancestors records the chain from the
 * root down to the parent once, in its constructor. parse_of then answers each upward step from
 * that chain, and next_ remembers the last answer so that a step-by-step walk finds it at once.
 */
#include "marlox-core/node_query.h"

#include "marlox-core/cursor_pool.h"

namespace marlox {

void for_each_named_child(TSNode node, FunctionRef<bool(TSNode)> visit) {
  // A null node or a node with no named children needs no cursor.
  if (ts_node_is_null(node) || ts_node_named_child_count(node) == 0) return;
  ScopedCursor cursor(node);
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      if (ts_node_is_named(child) && !visit(child)) break;
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
}

bool is_sole_match(TSNode parent, TSNode node, FunctionRef<bool(TSNode)> matches) {
  std::optional<TSNode> first;
  bool several = false;
  for_each_named_child(parent, [&](TSNode child) {
    if (!matches(child)) return true;
    // The second match sets several, and returning false stops the walk. For example, matches at
    // children 1 and 3 give false.
    several = first.has_value();
    if (!first) first = child;
    return !several;
  });
  return !several && first && same_node(*first, node);
}

std::optional<std::string_view> symbolic_logical_operator(std::string_view op) {
  if (op == "&&") return "&&";
  if (op == "||") return "||";
  return std::nullopt;
}

void visit_anchors(FunctionRef<TSNode(bool follow_calls)> anchor_of, FunctionRef<bool()> bound,
                   FunctionRef<void(TSNode)> visit) {
  const TSNode anchor = anchor_of(false);
  visit(anchor);
  // The unfollowed anchor is always visited; the one found through calls is visited only for a
  // bound unit, and only when it is a different node.
  if (!bound()) return;
  const TSNode through_calls = anchor_of(true);
  if (!same_node(through_calls, anchor)) visit(through_calls);
}

std::optional<std::uint32_t> named_position(TSNode parent, TSNode child) {
  std::optional<std::uint32_t> position;
  std::uint32_t index = 0;
  for_each_named_child(parent, [&](TSNode candidate) {
    if (same_node(candidate, child)) position = index;
    ++index;
    // The walk stops at the match. The third named child gives 2, and a child that is not found
    // gives nothing.
    return !position;
  });
  return position;
}

Ancestors::Ancestors(TSNode node) : node_(node) {
  if (ts_node_is_null(node)) return;
  TSNode current = ts_tree_root_node(node.tree);
  while (!same_node(current, node)) {
    chain_.push_back(current);
    // Steps down to the child on the way to node. A null result ends the loop, which leaves the
    // chain partial instead of looping forever.
    current = ts_node_child_with_descendant(current, node);
    if (ts_node_is_null(current)) break;
  }
}

std::optional<TSNode> Ancestors::parent_of(TSNode node) const {
  // The starting node's parent is the last entry of the chain; with a chain of three, that is
  // chain_[2].
  if (same_node(node, node_)) return nearest(chain_.size());
  if (next_ < chain_.size() && same_node(chain_[next_], node)) return nearest(next_);
  // The fallback searches from the deepest entry upwards.
  for (std::size_t i = chain_.size(); i-- > 0;) {
    if (same_node(chain_[i], node)) return nearest(i);
  }
  return std::nullopt;
}

std::optional<TSNode> Ancestors::nearest(std::size_t count) const {
  // A count of 0 means the root, which has no parent.
  if (count == 0) return std::nullopt;
  next_ = count - 1;
  return chain_[next_];
}

}  // namespace marlox
