#include "marlox-core/extract.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/naming.h"

namespace marlox {
namespace {

constexpr std::uint32_t kNoEscape = std::numeric_limits<std::uint32_t>::max();

// Whether an increment of this kind owes part of its amount to nesting.
bool nests(IncrementKind kind) {
  switch (kind) {
    case IncrementKind::If:
    case IncrementKind::Loop:
    case IncrementKind::Switch:
    case IncrementKind::Catch:
    case IncrementKind::Ternary:
    case IncrementKind::Control:
      return true;
    default:
      return false;
  }
}

// Sums of the increments before each index, so that any range of them is two reads.
struct Totals {
  std::vector<std::uint64_t> amount;     // what the unit gains
  std::vector<std::uint64_t> nested;     // how many of them owe part to nesting
  std::vector<std::uint64_t> recursion;  // what recursive calls add

  explicit Totals(std::span<const Increment> increments)
      : amount(increments.size() + 1),
        nested(increments.size() + 1),
        recursion(increments.size() + 1) {
    for (std::size_t i = 0; i < increments.size(); ++i) {
      const Increment& increment = increments[i];
      amount[i + 1] = amount[i] + increment.increment;
      nested[i + 1] = nested[i] + (nests(increment.kind) ? 1 : 0);
      recursion[i + 1] =
          recursion[i] + (increment.kind == IncrementKind::Recursion ? increment.increment : 0);
    }
  }
};

// One statement of a row, with what lies inside it.
struct Statement {
  TSNode node;
  std::uint32_t first = 0;  // its increments: [first, last)
  std::uint32_t last = 0;
  bool excluded = false;  // it jumps out of itself
  bool returns = false;   // it returns from the unit
};

// A node the traversal stands in, with what its subtree holds so far.
struct Frame {
  TSNode node;
  std::uint16_t kind = 0;  // ExtractKind bits
  bool statement = false;  // one of the statements of the row its parent is
  bool block = false;
  std::uint32_t first = 0;                // the first increment at or after its start
  std::uint32_t escape = kNoEscape;       // the shallowest depth a jump inside it leads to
  bool returns = false;                   // a return from the unit lies inside
  std::size_t statements_base = 0;        // where its row's statements start, for a block
  std::optional<std::string_view> label;  // of a labelled statement
};

// A row of statements that could move, with both predicted scores.
struct Candidate {
  ExtractSuggestion suggestion;
  std::uint32_t start_byte = 0;
  std::uint32_t end_byte = 0;

  std::uint32_t larger() const {
    return std::max(suggestion.score_after, suggestion.extracted_score);
  }
  auto rank() const {
    return std::make_tuple(larger(), suggestion.score_after + suggestion.extracted_score,
                           end_byte - start_byte, start_byte);
  }
};

// The 1-based line and column just after the node's last byte, on the line of that byte.
std::pair<std::uint32_t, std::uint32_t> end_of(TSNode node, std::string_view source) {
  const TSPoint end = ts_node_end_point(node);
  if (end.column > 0 || end.row == 0) return {end.row + 1, end.column + 1};
  const std::uint32_t end_byte =
      std::min<std::uint32_t>(ts_node_end_byte(node), static_cast<std::uint32_t>(source.size()));
  const std::size_t line_start =
      end_byte < 2 ? 0 : source.rfind('\n', end_byte - 2) + 1;  // npos + 1 wraps to 0
  return {end.row, static_cast<std::uint32_t>(end_byte - line_start)};
}

// Walks the unit's tree once, in document order, and judges each row of statements as it
// closes: which statements jump out of themselves, which increments each holds, and which
// runs of them would bring the unit's score down.
class RowFinder {
 public:
  explicit RowFinder(const ExtractionInput& input)
      : in_(input), totals_(input.increments), tail_(tail_block(input.body, input.compiled)) {
    for (std::size_t i = 0; i < input.blocks.size(); ++i) {
      nesting_.emplace(input.blocks[i].node.id, i);
    }
    has_goto_ = std::any_of(input.increments.begin(), input.increments.end(),
                            [](const Increment& i) { return i.kind == IncrementKind::Goto; });
  }

  std::vector<Candidate> run() {
    ScopedCursor cursor(in_.unit);
    TSTreeCursor* c = cursor.get();
    open(in_.unit, 0);
    for (;;) {
      if (ts_tree_cursor_goto_first_child(c)) {
        open(ts_tree_cursor_current_node(c), ts_tree_cursor_current_field_id(c));
        continue;
      }
      for (;;) {
        close();
        if (ts_tree_cursor_goto_next_sibling(c)) {
          open(ts_tree_cursor_current_node(c), ts_tree_cursor_current_field_id(c));
          break;
        }
        if (!ts_tree_cursor_goto_parent(c)) return std::move(candidates_);
      }
    }
  }

 private:
  // The row of the unit's own body, whose last statements may keep a return.
  static std::optional<TSNode> tail_block(TSNode body, const CompiledLanguage& compiled) {
    if (compiled.kind(body).has(kBlock)) return body;
    const std::uint32_t count = ts_node_named_child_count(body);
    for (std::uint32_t i = 0; i < count; ++i) {
      const TSNode child = ts_node_named_child(body, i);
      if (compiled.kind(child).has(kBlock)) return child;
    }
    return std::nullopt;
  }

  std::uint32_t depth() const { return static_cast<std::uint32_t>(frames_.size()); }

  // Moves past the increments that lie before `point`; answers how many do.
  std::uint32_t advance(TSPoint point) {
    while (next_ < in_.increments.size()) {
      const Increment& increment = in_.increments[next_];
      const TSPoint at{increment.line - 1, increment.column - 1};
      if (at.row > point.row || (at.row == point.row && at.column >= point.column)) break;
      ++next_;
    }
    return static_cast<std::uint32_t>(next_);
  }

  void open(TSNode node, TSFieldId field) {
    const CompiledLanguage& compiled = in_.compiled;
    Frame frame{};
    frame.node = node;
    frame.first = advance(ts_node_start_point(node));
    frame.statements_base = statements_.size();
    frame.block = compiled.kind(node).has(kBlock);
    if (ts_node_is_named(node)) {
      frame.kind = compiled.extract_kind(node);
      if (!frames_.empty() && frames_.back().block) {
        frame.statement = compiled.kind(node).role != Role::Trivia &&
                          (frame.kind & kExtractHead) == 0 &&
                          (field == 0 || field == compiled.body_field);
      }
      if (frame.kind & kExtractLabelled) frame.label = label_of(node);
      note_jump(frame);
    }
    frames_.push_back(frame);
  }

  void close() {
    Frame frame = frames_.back();
    frames_.pop_back();
    const std::uint32_t last = advance(ts_node_end_point(frame.node));
    if (frame.block) {
      judge_row(frame);
      statements_.resize(frame.statements_base);
    }
    if (frames_.empty()) return;
    Frame& parent = frames_.back();
    parent.escape = std::min(parent.escape, frame.escape);
    parent.returns = parent.returns || frame.returns;
    if (frame.statement) {
      statements_.push_back(
          Statement{frame.node, frame.first, last, frame.escape < depth(), frame.returns});
    }
  }

  // Where a jump, a return or a yield at the frame leads, as the depth of its target.
  void note_jump(Frame& frame) const {
    const std::uint16_t kind = frame.kind;
    if (kind & kExtractReturn) {
      const std::uint32_t target = function_depth();
      if (target == 0) {
        frame.returns = true;
      } else {
        frame.escape = target;
      }
    }
    const bool goto_label = (kind & kExtractLabelled) && has_goto_;
    if ((kind & kExtractExit) || goto_label || in_.compiled.kind(frame.node).role == Role::Goto) {
      frame.escape = function_depth();
    }
    if (kind & (kExtractBreak | kExtractContinue)) {
      const std::uint16_t targets =
          (kind & kExtractBreak) ? kExtractLoop | kExtractSwitch : kExtractLoop;
      frame.escape = jump_target(frame.node, targets);
    }
    if (kind & kExtractSwitchExit) frame.escape = enclosing(kExtractSwitch, 1);
  }

  std::uint32_t function_depth() const {
    for (std::size_t i = frames_.size(); i-- > 0;) {
      if (frames_[i].kind & kExtractFunction) return static_cast<std::uint32_t>(i);
    }
    return 0;
  }

  // The depth of the `count`th enclosing frame of one of `targets`, within the function.
  std::uint32_t enclosing(std::uint16_t targets, std::uint32_t count) const {
    for (std::size_t i = frames_.size(); i-- > 0;) {
      if (frames_[i].kind & kExtractFunction) return static_cast<std::uint32_t>(i);
      if ((frames_[i].kind & targets) && --count == 0) return static_cast<std::uint32_t>(i);
    }
    return 0;
  }

  std::uint32_t jump_target(TSNode jump, std::uint16_t targets) const {
    if (const std::optional<std::string_view> label = label_of(jump)) {
      for (std::size_t i = frames_.size(); i-- > 0;) {
        if (frames_[i].kind & kExtractFunction) return static_cast<std::uint32_t>(i);
        if (frames_[i].label == label) return static_cast<std::uint32_t>(i);
      }
      return 0;
    }
    return enclosing(targets, levels_of(jump));
  }

  std::optional<TSNode> child_of_kind(TSNode node, std::uint16_t kind) const {
    const std::uint32_t count = ts_node_named_child_count(node);
    for (std::uint32_t i = 0; i < count; ++i) {
      const TSNode child = ts_node_named_child(node, i);
      if (in_.compiled.extract_kind(child) & kind) return child;
    }
    return std::nullopt;
  }

  std::optional<std::string_view> label_of(TSNode node) const {
    const std::optional<TSNode> label = child_of_kind(node, kExtractLabel);
    if (!label) return std::nullopt;
    return node_text(*label, in_.source);
  }

  // How many loops a break or continue leaves: 1 unless the language writes a count.
  std::uint32_t levels_of(TSNode jump) const {
    const std::optional<TSNode> level = child_of_kind(jump, kExtractLevel);
    if (!level) return 1;
    const std::optional<std::string_view> text = node_text(*level, in_.source);
    std::uint32_t count = 1;
    if (!text ||
        std::from_chars(text->data(), text->data() + text->size(), count).ec != std::errc{}) {
      return 1;
    }
    return std::max<std::uint32_t>(count, 1);
  }

  void judge_row(const Frame& block) {
    const auto found = nesting_.find(block.node.id);
    if (found == nesting_.end()) return;
    const BlockVisit& visit = in_.blocks[found->second];
    if (ts_node_start_byte(visit.node) != ts_node_start_byte(block.node)) return;
    const std::span<const Statement> row = std::span(statements_).subspan(block.statements_base);
    const bool tail = tail_ && ts_node_eq(*tail_, block.node);
    judge_runs(row, visit.nesting, tail);
  }

  // Every statement alone, for each start the runs on either side of where the two scores
  // cross, and in the unit's own body each run to its end, which may keep its returns.
  void judge_runs(std::span<const Statement> row, std::uint32_t nesting, bool tail) {
    const auto usable = [&](std::size_t i) { return !row[i].excluded && !row[i].returns; };
    for (std::size_t start = 0; start < row.size();) {
      if (!usable(start)) {
        ++start;
        continue;
      }
      std::size_t end = start;
      while (end < row.size() && usable(end)) ++end;
      judge_segment(row, start, end, nesting, tail);
      start = end;
    }
    if (!tail || row.empty()) return;
    for (std::size_t start = row.size(); start-- > 1 && !row[start].excluded;) {
      consider(row, start, row.size() - 1, nesting, tail);
    }
  }

  void judge_segment(std::span<const Statement> row, std::size_t start, std::size_t end,
                     std::uint32_t nesting, bool tail) {
    std::size_t last = start;
    for (std::size_t first = start; first < end; ++first) {
      consider(row, first, first, nesting, tail);
      last = std::max(last, first);
      while (last + 1 < end &&
             score_after(row, first, last) > extracted(row, first, last, nesting)) {
        ++last;
      }
      consider(row, first, last, nesting, tail);
      if (last > first) consider(row, first, last - 1, nesting, tail);
    }
  }

  std::uint64_t moved(std::span<const Statement> row, std::size_t first, std::size_t last) const {
    return totals_.amount[row[last].last] - totals_.amount[row[first].first];
  }

  std::uint64_t score_after(std::span<const Statement> row, std::size_t first,
                            std::size_t last) const {
    const std::uint64_t gone = moved(row, first, last);
    return in_.score > gone ? in_.score - gone : 0;
  }

  // In the new function every structure stands `nesting` levels higher, and a call of the
  // unit's own name is no longer recursion.
  std::uint64_t extracted(std::span<const Statement> row, std::size_t first, std::size_t last,
                          std::uint32_t nesting) const {
    const std::uint32_t from = row[first].first;
    const std::uint32_t to = row[last].last;
    const std::uint64_t lifted = (totals_.nested[to] - totals_.nested[from]) * nesting;
    const std::uint64_t recursion = totals_.recursion[to] - totals_.recursion[from];
    const std::uint64_t amount = moved(row, first, last);
    return amount > lifted + recursion ? amount - lifted - recursion : 0;
  }

  void consider(std::span<const Statement> row, std::size_t first, std::size_t last,
                std::uint32_t nesting, bool tail) {
    if (moved(row, first, last) == 0) return;
    if (tail && first == 0 && last + 1 == row.size()) return;  // the whole body: a rename
    const TSNode start = row[first].node;
    const TSNode end = row[last].node;
    Candidate candidate;
    ExtractSuggestion& suggestion = candidate.suggestion;
    const TSPoint from = ts_node_start_point(start);
    suggestion.start_line = from.row + 1;
    suggestion.start_column = from.column + 1;
    std::tie(suggestion.end_line, suggestion.end_column) = end_of(end, in_.source);
    suggestion.score_after = static_cast<std::uint32_t>(score_after(row, first, last));
    suggestion.extracted_score = static_cast<std::uint32_t>(extracted(row, first, last, nesting));
    suggestion.statements = static_cast<std::uint32_t>(last - first + 1);
    const TSSymbol symbol = ts_node_symbol(start);
    const std::string_view word =
        symbol < in_.compiled.words.size() ? in_.compiled.words[symbol] : std::string_view();
    suggestion.opener = word.empty() ? "statement" : std::string(word);
    candidate.start_byte = ts_node_start_byte(start);
    candidate.end_byte = ts_node_end_byte(end);
    if (candidate.larger() >= in_.score) return;
    candidates_.push_back(std::move(candidate));
  }

  const ExtractionInput& in_;
  Totals totals_;
  std::optional<TSNode> tail_;
  std::unordered_map<const void*, std::size_t> nesting_;  // block node → its visit
  bool has_goto_ = false;
  std::size_t next_ = 0;  // the first increment not yet passed
  std::vector<Frame> frames_;
  std::vector<Statement> statements_;  // of the rows still open, innermost last
  std::vector<Candidate> candidates_;
};

// The best candidates that do not overlap, best first.
std::vector<ExtractSuggestion> best_of(std::vector<Candidate> candidates) {
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.rank() < b.rank(); });
  std::vector<const Candidate*> chosen;
  for (const Candidate& candidate : candidates) {
    if (chosen.size() == kMaxExtractions) break;
    const bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Candidate* other) {
      return candidate.start_byte < other->end_byte && other->start_byte < candidate.end_byte;
    });
    if (!overlaps) chosen.push_back(&candidate);
  }
  std::vector<ExtractSuggestion> suggestions;
  suggestions.reserve(chosen.size());
  for (const Candidate* candidate : chosen) suggestions.push_back(candidate->suggestion);
  return suggestions;
}

}  // namespace

std::vector<ExtractSuggestion> suggest_extractions(const ExtractionInput& input) {
  if (input.compiled.extract.empty() || input.increments.empty()) return {};
  return best_of(RowFinder(input).run());
}

}  // namespace marlox
