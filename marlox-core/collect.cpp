#include "marlox-core/collect.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/extract.h"
#include "marlox-core/suppression.h"
#include "marlox-core/walk.h"

namespace marlox {
namespace {

// Finds, names, marks and scores the units of one tree.
class Collector {
 public:
  Collector(const CompiledLanguage& compiled, std::string_view source, bool explain,
            ScoreMemo* memo, std::optional<std::uint32_t> suggest_above)
      : compiled_(compiled),
        hooks_(compiled.spec->hooks),
        source_(source),
        holds_markers_(source.find(kSuppressionMarker) != std::string_view::npos),
        explain_(explain),
        memo_(memo),
        suggest_above_(compiled.extract.empty() ? std::nullopt : suggest_above) {}

  void collect_units(TSNode node, const std::optional<std::string>& path) {
    if (ts_node_named_child_count(node) == 0) return;
    const DepthStep step(depth_);
    if (!step.entered()) return;
    const PooledCursor cursor(cursors_, node);
    TSTreeCursor* c = cursor.get();
    if (!ts_tree_cursor_goto_first_child(c)) return;
    const std::size_t trail_base = trail_.size();
    frames_.push_back(Frame{c, trail_base});
    do {
      const TSNode child = ts_tree_cursor_current_node(c);
      if (ts_node_is_named(child)) visit(child, path);
      extend_trail(child, trail_base);
    } while (ts_tree_cursor_goto_next_sibling(c));
    frames_.pop_back();
    trail_.resize(trail_base);
  }

  void add_toplevel(const TSTree* tree) {
    const TSNode root = ts_tree_root_node(tree);
    const UnitScope no_scope;
    std::vector<Increment> increments;
    const WalkContext context{std::nullopt, compiled_, source_, kToplevelName,   no_scope,
                              true,         cursors_,  depth_,  sink(increments)};
    std::uint32_t score = 0;
    if (memo_) {
      walk_toplevel_parts(root, context, score, increments);
    } else {
      walk_children(root, 0, context, score);
    }
    if (score == 0) return;

    Unit unit;
    unit.name = std::string(kToplevelName);
    const std::optional<SuppressionHit> hit =
        holds_markers_ ? find_toplevel_suppression(root, used_, source_, compiled_) : std::nullopt;
    if (hit) used_.insert(hit->comment);
    unit.suppression = to_suppression(hit);
    unit.language = compiled_.spec->name;
    unit.line = first_line(tree);
    unit.end_line = last_line(root, unit.line);
    unit.score = score;
    unit.origin = NameOrigin::Toplevel;
    unit.increments = in_source_order(std::move(increments));
    units_.push_back(std::move(unit));
  }

  std::vector<Unit> take_units() { return std::move(units_); }

  // Hands the memo the scores of this analysis, for the next one.
  void keep_scores() {
    if (memo_) memo_->replace(std::move(scored_), std::move(toplevel_parts_));
  }

  // Whether some code lay deeper than the analysis follows and was left unscored.
  bool too_deep() const { return depth_.exceeded; }

  // The marker comments that neither a unit nor the top-level code took up.
  std::vector<StrayMarker> stray_markers(const TSTree* tree) const {
    return find_stray_markers(tree, used_, source_, compiled_);
  }

 private:
  // One level of the traversal: the cursor over a node's children, standing on the child
  // being visited, and where that level's sibling trail starts in `trail_`.
  struct Frame {
    const TSTreeCursor* cursor;
    std::size_t trail_base;
  };

  void visit(TSNode child, const std::optional<std::string>& path) {
    const KindInfo info = compiled_.kind(child);
    if (info.has(kUnit)) {
      add_unit(child, path);
    } else if (info.has(kContainer)) {
      open_container(child, path);
    } else {
      collect_units(child, path);
    }
  }

  // Only a named container lengthens the path, so only named ones count to the limit.
  void open_container(TSNode container, const std::optional<std::string>& path) {
    const std::optional<std::string> name = hooks_.container_name(container, source_);
    if (!name) {
      collect_units(container, path);
      return;
    }
    if (depth_.containers >= kMaxContainerDepth) [[unlikely]] {
      depth_.exceeded = true;
      return;
    }
    ++depth_.containers;
    collect_units(container, join_container(path, name));
    --depth_.containers;
  }

  // Keeps, per level, what a suppression search before a later sibling can reach: the run
  // of comments and decorations so far, and the sibling before that run.
  void extend_trail(TSNode child, std::size_t trail_base) {
    const KindInfo info = compiled_.kind(child);
    const bool passable =
        compiled_.in_table(child) && (info.role == Role::Trivia || info.has(kDecoration));
    if (!passable) trail_.resize(trail_base);
    trail_.push_back(child);
  }

  // The siblings of `node` when it is one of the nodes the traversal stands on.
  std::optional<KnownSiblings> known_siblings(TSNode node) const {
    for (std::size_t level = frames_.size(); level-- > 0;) {
      const Frame& frame = frames_[level];
      const TSNode current = ts_tree_cursor_current_node(frame.cursor);
      if (current.id != node.id || ts_node_start_byte(current) != ts_node_start_byte(node)) {
        continue;
      }
      const std::size_t end =
          level + 1 < frames_.size() ? frames_[level + 1].trail_base : trail_.size();
      const std::span<const TSNode> trail(trail_);
      return KnownSiblings{trail.subspan(frame.trail_base, end - frame.trail_base), frame.cursor};
    }
    return std::nullopt;
  }

  // The marker comment of the unit at `node`. A text without the marker holds none, and
  // most hold none, so they are not searched.
  std::optional<SuppressionHit> unit_marker(TSNode node) {
    if (!holds_markers_) return std::nullopt;
    const auto lookup = [this](TSNode anchor) { return known_siblings(anchor); };
    SuppressionFinder finder(compiled_, source_, SiblingLookup(lookup));
    hooks_.suppression_anchors(node, source_, finder);
    return finder.hit();
  }

  // Out of line: its locals would otherwise weigh on every level of the recursion.
  [[gnu::noinline]] void add_unit(TSNode node, const std::optional<std::string>& path) {
    const std::optional<TSNode> body = hooks_.unit_body(node, compiled_);
    if (!body) return;
    const UnitName name = hooks_.unit_name(node, source_);
    const UnitScope scope = hooks_.unit_scope(
        node, source_,
        path ? std::optional<std::string_view>(*path) : std::optional<std::string_view>());

    const std::optional<SuppressionHit> hit = unit_marker(node);
    if (hit) used_.insert(hit->comment);

    std::vector<Increment> increments;
    std::vector<BlockVisit> blocks;
    const std::uint32_t score = score_body(node, *body, name.name, scope, increments, blocks);
    increments = in_source_order(std::move(increments));
    std::vector<ExtractSuggestion> extractions;
    if (suggest_above_ && score > *suggest_above_) {
      extractions = suggest_extractions(
          ExtractionInput{node, *body, compiled_, source_, score, increments, blocks});
    }
    if (!explain_) increments.clear();

    Unit unit;
    unit.name = name.name;
    if (name.qualifier) unit.name.append(*name.qualifier);
    unit.container = join_container(path, scope.owner);
    unit.suppression = to_suppression(hit);
    unit.language = compiled_.spec->name;
    unit.line = declaration_row(node, compiled_) + 1;
    unit.end_line = last_line(node, unit.line);
    unit.score = score;
    unit.origin = name.origin;
    unit.increments = std::move(increments);
    unit.extractions = std::move(extractions);
    units_.push_back(std::move(unit));
  }

  // As `walk_children` of the root, but each child's part of the score is taken from the
  // memo where an earlier walk of it is known, and remembered for the next analysis.
  void walk_toplevel_parts(TSNode root, const WalkContext& context, std::uint32_t& score,
                           std::vector<Increment>& increments) {
    if (ts_node_named_child_count(root) == 0) return;
    const PooledCursor cursor(cursors_, root);
    TSTreeCursor* c = cursor.get();
    if (!ts_tree_cursor_goto_first_child(c)) return;
    do {
      const TSNode child = ts_tree_cursor_current_node(c);
      if (!ts_node_is_named(child)) continue;
      const std::uint32_t depth = depth_.current;
      const TSPoint start = ts_node_start_point(child);
      if (ScoreMemo::Entry* kept = memo_->find_toplevel(child, compiled_, depth, explain_)) {
        score += kept->score;
        for (Increment& increment : absolute_increments(kept->increments, start)) {
          increments.push_back(std::move(increment));
        }
        toplevel_parts_.push_back(std::move(*kept));
        continue;
      }
      const std::size_t first = increments.size();
      std::uint32_t part = 0;
      const bool cut_before = std::exchange(depth_.exceeded, false);
      walk(child, 0, context, part);
      const bool cut = depth_.exceeded;
      depth_.exceeded = cut_before || cut;
      score += part;
      if (cut) continue;
      std::vector<Increment> own(increments.begin() + static_cast<std::ptrdiff_t>(first),
                                 increments.end());
      toplevel_parts_.push_back(ScoreMemo::Entry{ts_node_start_byte(child), ts_node_end_byte(child),
                                                 ts_node_symbol(child), &compiled_, depth, explain_,
                                                 std::string(), UnitScope{}, part,
                                                 relative_increments(std::move(own), start)});
    } while (ts_tree_cursor_goto_next_sibling(c));
  }

  // Walks the body, or takes the score from the memo when an earlier walk of the same unit
  // is known, and remembers the score for the next analysis.
  // A unit that takes its score from the memo but wants suggestions is walked again, for
  // the rows of statements the suggestions are made of.
  std::uint32_t score_body(TSNode node, TSNode body, const std::string& name,
                           const UnitScope& scope, std::vector<Increment>& increments,
                           std::vector<BlockVisit>& blocks) {
    const std::uint32_t depth = depth_.current;
    if (memo_) {
      ScoreMemo::Entry* kept = memo_->find(node, compiled_, depth, explain_, name, scope);
      if (kept && !(suggest_above_ && kept->score > *suggest_above_)) {
        increments = absolute_increments(kept->increments, ts_node_start_point(node));
        scored_.push_back(std::move(*kept));
        return scored_.back().score;
      }
    }
    const WalkContext context{node,
                              compiled_,
                              source_,
                              name,
                              scope,
                              false,
                              cursors_,
                              depth_,
                              sink(increments),
                              suggest_above_ ? &blocks : nullptr};
    std::uint32_t score = 0;
    const bool cut_before = std::exchange(depth_.exceeded, false);
    walk(body, 0, context, score);
    const bool cut = depth_.exceeded;
    depth_.exceeded = cut_before || cut;
    if (memo_ && !cut) remember(node, depth, name, scope, score, increments);
    return score;
  }

  void remember(TSNode node, std::uint32_t depth, const std::string& name, const UnitScope& scope,
                std::uint32_t score, const std::vector<Increment>& increments) {
    scored_.push_back(ScoreMemo::Entry{
        ts_node_start_byte(node), ts_node_end_byte(node), ts_node_symbol(node), &compiled_, depth,
        explain_, name, scope, score, relative_increments(increments, ts_node_start_point(node))});
  }

  // Where a walk records its increments: nowhere unless explaining or suggesting.
  std::vector<Increment>* sink(std::vector<Increment>& increments) const {
    return explain_ || suggest_above_ ? &increments : nullptr;
  }

  // The walk meets an if before its condition but the operands of a boolean sequence
  // after its operators; readers want the order of the text.
  static std::vector<Increment> in_source_order(std::vector<Increment>&& increments) {
    if (increments.size() < 2) return std::move(increments);
    std::stable_sort(increments.begin(), increments.end(),
                     [](const Increment& a, const Increment& b) {
                       return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                     });
    return std::move(increments);
  }

  // A region of a host file starts at its own first line.
  static std::uint32_t first_line(const TSTree* tree) {
    std::uint32_t count = 0;
    TSRange* ranges = ts_tree_included_ranges(tree, &count);
    const std::uint32_t line = count > 0 ? ranges[0].start_point.row + 1 : 1;
    std::free(ranges);
    return line;
  }

  const CompiledLanguage& compiled_;
  const Hooks& hooks_;
  std::string_view source_;
  bool holds_markers_;  // whether the marker text occurs anywhere in `source_`
  bool explain_;
  ScoreMemo* memo_;
  std::optional<std::uint32_t> suggest_above_;    // suggest extractions for units scoring more
  std::vector<ScoreMemo::Entry> scored_;          // for the memo, in document order
  std::vector<ScoreMemo::Entry> toplevel_parts_;  // likewise
  CursorPool cursors_;
  TreeDepth depth_;
  std::vector<Frame> frames_;
  std::vector<TSNode> trail_;
  UsedComments used_;
  std::vector<Unit> units_;
};

}  // namespace

std::vector<Unit> analyze(const TSTree* tree, std::string_view source,
                          const CompiledLanguage& compiled, bool toplevel, bool explain,
                          std::vector<StrayMarker>* strays) {
  std::vector<Unit> units =
      analyze_unnumbered(tree, source, compiled, toplevel, explain, nullptr, strays);
  disambiguate(units);
  return units;
}

std::vector<Unit> analyze_unnumbered(const TSTree* tree, std::string_view source,
                                     const CompiledLanguage& compiled, bool toplevel, bool explain,
                                     bool* too_deep, std::vector<StrayMarker>* strays,
                                     ScoreMemo* memo, std::optional<std::uint32_t> suggest_above) {
  Collector collector(compiled, source, explain, memo, suggest_above);
  collector.collect_units(ts_tree_root_node(tree), std::nullopt);
  if (toplevel) collector.add_toplevel(tree);
  if (too_deep) *too_deep = collector.too_deep();
  if (strays) *strays = collector.stray_markers(tree);
  collector.keep_scores();
  return collector.take_units();
}

void disambiguate(std::vector<Unit>& units) {
  std::map<std::pair<std::optional<std::string>, std::string>, std::uint32_t> counts;
  for (Unit& unit : units) {
    if (unit.origin != NameOrigin::Positional && unit.origin != NameOrigin::Anonymous) continue;
    const std::uint32_t count = ++counts[{unit.container, unit.name}];
    if (count > 1) unit.name.append("~").append(std::to_string(count));
  }
}

std::uint32_t declaration_row(TSNode node, const CompiledLanguage& compiled) {
  std::optional<std::uint32_t> row;
  ScopedCursor cursor(node);
  if (ts_tree_cursor_goto_first_child(cursor.get())) {
    do {
      const TSNode child = ts_tree_cursor_current_node(cursor.get());
      const KindInfo info = compiled.kind(child);
      if (info.role != Role::Trivia && !info.has(kDecoration)) {
        row = ts_node_start_point(child).row;
        break;
      }
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  }
  return row ? *row : ts_node_start_point(node).row;
}

std::uint32_t last_line(TSNode node, std::uint32_t line) {
  const TSPoint end = ts_node_end_point(node);
  const std::uint32_t last = end.column > 0 ? end.row + 1 : end.row;
  return last < line ? line : last;
}

std::optional<std::string> join_container(std::optional<std::string_view> path,
                                          std::optional<std::string_view> name) {
  if (!path && !name) return std::nullopt;
  if (!path) return std::string(*name);
  if (!name) return std::string(*path);
  std::string joined;
  joined.reserve(path->size() + 2 + name->size());
  joined.append(*path).append("::").append(*name);
  return joined;
}

}  // namespace marlox
