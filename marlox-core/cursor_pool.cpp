/*
 * Lends pooled cursors: acquire resets the next idle cursor to the node, or appends a new one when
 * all are borrowed.
 */
#include "marlox-core/cursor_pool.h"

namespace marlox {

CursorPool::~CursorPool() {
  for (TSTreeCursor& cursor : cursors_) ts_tree_cursor_delete(&cursor);
}

TSTreeCursor* CursorPool::acquire(TSNode node) {
  if (used_ == cursors_.size()) {
    cursors_.push_back(ts_tree_cursor_new(node));
  } else {
    ts_tree_cursor_reset(&cursors_[used_], node);
  }
  return &cursors_[used_++];
}

}  // namespace marlox
