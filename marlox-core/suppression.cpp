#include "marlox-core/suppression.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "marlox-base/utf8.h"
#include "marlox-core/collect.h"
#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"

namespace marlox {
namespace {

std::uint32_t start_row(TSNode node) {
  return ts_node_start_point(node).row;
}

bool is_comment(TSNode node, const CompiledLanguage& compiled) {
  return compiled.kind(node).role == Role::Trivia;
}

// The reason after "marker:", up to the end of that line, without a block comment's closer.
std::optional<std::string> read_reason(std::string_view after_colon) {
  std::string_view line = after_colon;
  if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  line = trim_unicode_whitespace(line);
  while (line.ends_with("*/")) line.remove_suffix(2);
  line = trim_unicode_whitespace(line);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

// Comments directly before the anchor, nearest first: passes over decorations and other
// comments, stops at code and at a comment that trails code on its row.
std::optional<SuppressionHit> search_before(std::span<const TSNode> preceding,
                                            std::string_view source,
                                            const CompiledLanguage& compiled) {
  for (std::size_t i = preceding.size(); i-- > 0;) {
    const TSNode sibling = preceding[i];
    if (!compiled.in_table(sibling)) return std::nullopt;
    if (is_comment(sibling, compiled)) {
      if (i > 0) {
        const TSNode before = preceding[i - 1];
        if (!is_comment(before, compiled) && ts_node_end_point(before).row == start_row(sibling)) {
          return std::nullopt;
        }
      }
      if (auto hit = parse_suppression(sibling, source)) return hit;
      continue;
    }
    if (compiled.kind(sibling).has(kDecoration)) continue;
    return std::nullopt;
  }
  return std::nullopt;
}

// Comments inside the anchor on its declaration row, such as one after an opening brace.
std::optional<SuppressionHit> search_inside(TSNode anchor, std::uint32_t row,
                                            std::string_view source,
                                            const CompiledLanguage& compiled) {
  const std::uint32_t count = ts_node_child_count(anchor);
  if (count == 0) return std::nullopt;
  ScopedCursor cursor(anchor);
  std::optional<SuppressionHit> hit;
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      if (start_row(child) > row) break;  // children are in source order
      hit = find_marker_on_row(child, row, source, compiled);
    } while (!hit && ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
  return hit;
}

// The byte spans of the source that the tree was parsed from, clipped to the source.
std::vector<std::pair<std::size_t, std::size_t>> parsed_spans(const TSTree* tree,
                                                              std::size_t source_size) {
  std::uint32_t count = 0;
  TSRange* ranges = ts_tree_included_ranges(tree, &count);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t end = std::min<std::size_t>(ranges[i].end_byte, source_size);
    if (ranges[i].start_byte < end) spans.emplace_back(ranges[i].start_byte, end);
  }
  std::free(ranges);
  return spans;
}

// The comment that holds the bytes at `start`..`end`, if they lie in one.
// A comment is a token or a node with a few tokens inside, so the comment around a text
// is the smallest node around it or one of its nearest parents. Looking no further keeps
// the search short in deep trees, where every step up costs a walk from the root.
constexpr int kCommentLevels = 4;

std::optional<TSNode> enclosing_comment(TSNode root, std::size_t start, std::size_t end,
                                        const CompiledLanguage& compiled) {
  TSNode node = ts_node_descendant_for_byte_range(root, static_cast<std::uint32_t>(start),
                                                  static_cast<std::uint32_t>(end));
  for (int level = 0; level < kCommentLevels && !ts_node_is_null(node); ++level) {
    if (is_comment(node, compiled)) return node;
    node = ts_node_parent(node);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SuppressionHit> parse_suppression(TSNode comment, std::string_view source) {
  const std::optional<std::string_view> text = node_text(comment, source);
  if (!text) return std::nullopt;
  const std::size_t at = text->find(kSuppressionMarker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text->substr(at + kSuppressionMarker.size());

  SuppressionHit hit{comment.id, std::nullopt};
  if (!rest.empty() && rest.front() == ':') hit.reason = read_reason(rest.substr(1));
  return hit;
}

std::optional<SuppressionHit> find_marker_on_row(TSNode node, std::uint32_t row,
                                                 std::string_view source,
                                                 const CompiledLanguage& compiled) {
  // Depth-first over the subtree with one cursor, so that deep trees cost no stack.
  if (start_row(node) > row) return std::nullopt;
  ScopedCursor cursor(node);
  std::optional<SuppressionHit> hit;
  std::uint32_t depth = 0;
  for (;;) {
    const TSNode current = ts_tree_cursor_current_node(cursor.get());
    // A node that starts after the row ends its parent's search: later siblings start later.
    bool skip_siblings = start_row(current) > row;
    if (!skip_siblings) {
      if (is_comment(current, compiled) && start_row(current) == row) {
        hit = parse_suppression(current, source);
        if (hit) break;
      } else if (ts_tree_cursor_goto_first_child(cursor.get())) {
        ++depth;
        continue;
      }
    }
    bool moved = false;
    while (depth > 0) {
      if (!skip_siblings && ts_tree_cursor_goto_next_sibling(cursor.get())) {
        moved = true;
        break;
      }
      ts_tree_cursor_goto_parent(cursor.get());
      --depth;
      skip_siblings = false;
    }
    if (!moved) break;
  }
  return hit;
}

void SuppressionFinder::visit(TSNode anchor) {
  if (hit_) return;
  hit_ = search(anchor);
}

std::optional<SuppressionHit> SuppressionFinder::search(TSNode anchor) const {
  if (known_) {
    if (const std::optional<KnownSiblings> known = (*known_)(anchor)) {
      return search_known(anchor, *known);
    }
  }
  const TSNode parent = ts_node_parent(anchor);
  if (ts_node_is_null(parent)) {
    return search_inside(anchor, declaration_row(anchor, compiled_), source_, compiled_);
  }
  ScopedCursor cursor(parent);
  std::vector<TSNode> preceding;
  bool found = false;
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      if (child.id == anchor.id) {
        found = true;
        break;
      }
      preceding.push_back(child);
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
  std::optional<SuppressionHit> hit;
  if (found) {
    hit = search_known(anchor, KnownSiblings{preceding, cursor.get()});
  } else {
    hit = search_inside(anchor, declaration_row(anchor, compiled_), source_, compiled_);
  }
  return hit;
}

std::optional<SuppressionHit> SuppressionFinder::search_known(TSNode anchor,
                                                              const KnownSiblings& known) const {
  if (auto hit = search_before(known.preceding, source_, compiled_)) return hit;
  const std::uint32_t row = declaration_row(anchor, compiled_);
  if (auto hit = search_inside(anchor, row, source_, compiled_)) return hit;

  // Comments after the anchor that still sit on its declaration row.
  ScopedCursor cursor(known.cursor);
  std::optional<SuppressionHit> hit;
  while (!hit && ts_tree_cursor_goto_next_sibling(cursor.get())) {
    const TSNode sibling = ts_tree_cursor_current_node(cursor.get());
    if (start_row(sibling) != row || !is_comment(sibling, compiled_)) break;
    hit = parse_suppression(sibling, source_);
  }
  return hit;
}

std::optional<SuppressionHit> find_toplevel_suppression(TSNode root, const UsedComments& used,
                                                        std::string_view source,
                                                        const CompiledLanguage& compiled) {
  ScopedCursor cursor(root);
  std::optional<SuppressionHit> hit;
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      if (!compiled.in_table(child)) break;
      if (is_comment(child, compiled)) {
        if (used.contains(child.id)) continue;
        hit = parse_suppression(child, source);
        if (hit) break;
        continue;
      }
      if (!compiled.kind(child).has(kPreamble)) break;
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
  return hit;
}

Suppression to_suppression(const std::optional<SuppressionHit>& hit) {
  if (!hit) return {};
  if (!hit->reason) return {SuppressionState::MarkedWithoutReason, {}};
  return {SuppressionState::Marked, *hit->reason};
}

std::vector<StrayMarker> find_stray_markers(const TSTree* tree, const UsedComments& used,
                                            std::string_view source,
                                            const CompiledLanguage& compiled) {
  std::vector<StrayMarker> strays;
  const TSNode root = ts_tree_root_node(tree);
  for (const auto& [start, end] : parsed_spans(tree, source.size())) {
    const std::string_view span = source.substr(0, end);
    std::size_t from = start;
    for (std::size_t at; (at = span.find(kSuppressionMarker, from)) != std::string_view::npos;) {
      const std::optional<TSNode> comment =
          enclosing_comment(root, at, at + kSuppressionMarker.size(), compiled);
      from = comment ? std::max<std::size_t>(at + 1, ts_node_end_byte(*comment)) : at + 1;
      if (!comment || used.contains(comment->id)) continue;
      if (const std::optional<SuppressionHit> hit = parse_suppression(*comment, source)) {
        strays.push_back(StrayMarker{start_row(*comment) + 1, hit->reason});
      }
    }
  }
  return strays;
}

}  // namespace marlox
