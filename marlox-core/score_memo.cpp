/*
 * Keeps ScoreMemo's cached walks in step with the text: an edit drops the entries it touches and
 * shifts those after it, a reparse drops entries touching a changed syntax range, and a lookup
 * finds the entry by its node's start byte and accepts it only when every walk input matches.
 * Increments are stored relative to their unit node and turned back into absolute positions when
 * reused.
 */
#include "marlox-core/score_memo.h"

#include <algorithm>

namespace marlox {

namespace {

using Entry = ScoreMemo::Entry;

// Whether the bytes from `start` to `end` touch the entry (sharing an end counts: text
// typed right before or after a unit may join its first or last token).
bool touches(const Entry& entry, std::uint32_t start, std::uint32_t end) {
  // Both ranges are closed at their ends: an entry over [10, 20] is touched by an edit over [20,
  // 25] but not by one over [21, 25].
  return start <= entry.end_byte && end >= entry.start_byte;
}

bool same_scope(const UnitScope& a, const UnitScope& b) {
  return a.receivers == b.receivers && a.owner == b.owner && a.bare_calls == b.bare_calls;
}

// Touched entries are erased before the shift, so the loop below only sees entries lying wholly
// before or wholly after the edit.
void apply_edit(std::vector<Entry>& entries, const TSInputEdit& edit) {
  const auto shift =
      static_cast<std::int64_t>(edit.new_end_byte) - static_cast<std::int64_t>(edit.old_end_byte);
  std::erase_if(entries, [&](const Entry& entry) {
    return touches(entry, edit.start_byte, edit.old_end_byte);
  });
  for (Entry& entry : entries) {
    // A surviving entry that starts at or before `old_end_byte` must end before `edit.start_byte`,
    // so it keeps its bytes. Example: replacing bytes 5..8 with 5..12 gives a shift of +4, and an
    // entry over 30..40 becomes 34..44.
    if (entry.start_byte <= edit.old_end_byte) continue;
    entry.start_byte = static_cast<std::uint32_t>(entry.start_byte + shift);
    entry.end_byte = static_cast<std::uint32_t>(entry.end_byte + shift);
  }
}

void forget(std::vector<Entry>& entries, std::span<const TSRange> changed) {
  for (const TSRange& range : changed) {
    std::erase_if(entries, [&](const Entry& entry) {
      return touches(entry, range.start_byte, range.end_byte);
    });
  }
}

Entry* find_in(std::vector<Entry>& entries, TSNode node, const CompiledLanguage& compiled,
               std::uint32_t depth, bool explain, std::string_view name, const UnitScope& scope) {
  const std::uint32_t start = ts_node_start_byte(node);
  // The binary search relies on the entries being sorted by start byte.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), start,
      [](const Entry& entry, std::uint32_t byte) { return entry.start_byte < byte; });
  if (found == entries.end() || found->start_byte != start) return nullptr;
  Entry& entry = *found;
  // The compiled language is compared by address, the name and scope by value.
  const bool same = entry.end_byte == ts_node_end_byte(node) &&
                    entry.symbol == ts_node_symbol(node) && entry.compiled == &compiled &&
                    entry.depth == depth && entry.explain == explain && entry.name == name &&
                    same_scope(entry.scope, scope);
  return same ? &entry : nullptr;
}

}  // namespace

void ScoreMemo::edit(const TSInputEdit& edit) {
  apply_edit(units_, edit);
  apply_edit(toplevel_, edit);
}

void ScoreMemo::reparsed(std::span<const TSRange> changed) {
  forget(units_, changed);
  forget(toplevel_, changed);
}

Entry* ScoreMemo::find(TSNode node, const CompiledLanguage& compiled, std::uint32_t depth,
                       bool explain, const std::string& name, const UnitScope& scope) {
  return find_in(units_, node, compiled, depth, explain, name, scope);
}

Entry* ScoreMemo::find_toplevel(TSNode node, const CompiledLanguage& compiled, std::uint32_t depth,
                                bool explain) {
  // Top-level entries are stored with an empty name and a default scope, so only those match here.
  return find_in(toplevel_, node, compiled, depth, explain, {}, UnitScope{});
}

std::vector<Increment> relative_increments(std::vector<Increment> increments, TSPoint start) {
  for (Increment& increment : increments) {
    increment.line -= start.row + 1;
    if (increment.line == 0) increment.column -= start.column;
  }
  return increments;
}

std::vector<Increment> absolute_increments(std::vector<Increment> increments, TSPoint start) {
  for (Increment& increment : increments) {
    // The column is adjusted while the line is still relative, because only row 0 of the node was
    // made relative to its column.
    if (increment.line == 0) increment.column += start.column;
    increment.line += start.row + 1;
  }
  return increments;
}

}  // namespace marlox
