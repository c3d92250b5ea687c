#include "marlox-core/score_memo.h"

#include <algorithm>

namespace marlox {

namespace {

// Whether the bytes from `start` to `end` touch the entry (sharing an end counts: text
// typed right before or after a unit may join its first or last token).
bool touches(const ScoreMemo::Entry& entry, std::uint32_t start, std::uint32_t end) {
  return start <= entry.end_byte && end >= entry.start_byte;
}

bool same_scope(const UnitScope& a, const UnitScope& b) {
  return a.receivers == b.receivers && a.owner == b.owner && a.bare_calls == b.bare_calls;
}

}  // namespace

void ScoreMemo::edit(const TSInputEdit& edit) {
  const auto shift =
      static_cast<std::int64_t>(edit.new_end_byte) - static_cast<std::int64_t>(edit.old_end_byte);
  std::erase_if(entries_, [&](const Entry& entry) {
    return touches(entry, edit.start_byte, edit.old_end_byte);
  });
  for (Entry& entry : entries_) {
    if (entry.start_byte <= edit.old_end_byte) continue;
    entry.start_byte = static_cast<std::uint32_t>(entry.start_byte + shift);
    entry.end_byte = static_cast<std::uint32_t>(entry.end_byte + shift);
  }
}

void ScoreMemo::reparsed(std::span<const TSRange> changed) {
  for (const TSRange& range : changed) {
    std::erase_if(entries_, [&](const Entry& entry) {
      return touches(entry, range.start_byte, range.end_byte);
    });
  }
}

ScoreMemo::Entry* ScoreMemo::find(TSNode node, const CompiledLanguage& compiled,
                                  std::uint32_t depth, bool explain, const std::string& name,
                                  const UnitScope& scope) {
  const std::uint32_t start = ts_node_start_byte(node);
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), start,
      [](const Entry& entry, std::uint32_t byte) { return entry.start_byte < byte; });
  if (found == entries_.end() || found->start_byte != start) return nullptr;
  Entry& entry = *found;
  const bool same = entry.end_byte == ts_node_end_byte(node) &&
                    entry.symbol == ts_node_symbol(node) && entry.compiled == &compiled &&
                    entry.depth == depth && entry.explain == explain && entry.name == name &&
                    same_scope(entry.scope, scope);
  return same ? &entry : nullptr;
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
    if (increment.line == 0) increment.column += start.column;
    increment.line += start.row + 1;
  }
  return increments;
}

}  // namespace marlox
