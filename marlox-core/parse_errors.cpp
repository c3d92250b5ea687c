#include "marlox-core/parse_errors.h"

namespace marlox {
namespace {

bool is_error_node(TSNode node) {
  return ts_node_is_error(node) || ts_node_is_missing(node);
}

// Whether a child of the cursor's node holds an error; the cursor ends where it started.
bool error_below(TSTreeCursor& cursor) {
  if (!ts_tree_cursor_goto_first_child(&cursor)) return false;
  bool found = false;
  do {
    found = ts_node_has_error(ts_tree_cursor_current_node(&cursor));
  } while (!found && ts_tree_cursor_goto_next_sibling(&cursor));
  ts_tree_cursor_goto_parent(&cursor);
  return found;
}

// Moves to the next node in document order outside the current one; false past the end.
bool skip_subtree(TSTreeCursor& cursor) {
  do {
    if (ts_tree_cursor_goto_next_sibling(&cursor)) return true;
  } while (ts_tree_cursor_goto_parent(&cursor));
  return false;
}

void note_place(TSNode node, ParseErrors& found) {
  if (found.places == 0) {
    found.start = ts_node_start_point(node);
    found.start_byte = ts_node_start_byte(node);
  }
  ++found.places;
}

}  // namespace

std::optional<ParseErrors> find_parse_errors(TSNode root) {
  if (ts_node_is_null(root) || !ts_node_has_error(root)) return std::nullopt;
  ParseErrors found;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_has_error(node)) {  // subtrees without a place are passed over whole
      if (is_error_node(node) && !error_below(cursor)) {
        note_place(node, found);
      } else if (ts_tree_cursor_goto_first_child(&cursor)) {
        continue;
      }
    }
    more = skip_subtree(cursor);
  }
  ts_tree_cursor_delete(&cursor);
  if (found.places == 0) return std::nullopt;
  return found;
}

}  // namespace marlox
