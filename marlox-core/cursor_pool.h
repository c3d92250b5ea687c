#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <deque>

namespace marlox {

// Tree cursors reused across the steps of one recursive traversal: a step borrows one for
// the node it iterates and returns it when done, so a walk allocates cursors per depth
// reached instead of per node visited. Not shared between threads.
class CursorPool {
 public:
  CursorPool() = default;
  CursorPool(const CursorPool&) = delete;
  CursorPool& operator=(const CursorPool&) = delete;
  ~CursorPool();

  TSTreeCursor* acquire(TSNode node);
  void release() { --used_; }

 private:
  std::deque<TSTreeCursor> cursors_;  // a deque keeps borrowed cursors in place as it grows
  std::size_t used_ = 0;
};

// A cursor borrowed from a pool for one scope, positioned on `node`.
class PooledCursor {
 public:
  PooledCursor(CursorPool& pool, TSNode node) : pool_(pool), cursor_(pool.acquire(node)) {}
  PooledCursor(const PooledCursor&) = delete;
  PooledCursor& operator=(const PooledCursor&) = delete;
  ~PooledCursor() { pool_.release(); }

  TSTreeCursor* get() const { return cursor_; }

 private:
  CursorPool& pool_;
  TSTreeCursor* cursor_;
};

// A cursor of its own for one scope, released however the scope ends.
class ScopedCursor {
 public:
  explicit ScopedCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  explicit ScopedCursor(const TSTreeCursor* other) : cursor_(ts_tree_cursor_copy(other)) {}
  ScopedCursor(const ScopedCursor&) = delete;
  ScopedCursor& operator=(const ScopedCursor&) = delete;
  ~ScopedCursor() { ts_tree_cursor_delete(&cursor_); }

  TSTreeCursor* get() { return &cursor_; }

 private:
  TSTreeCursor cursor_;
};

}  // namespace marlox
