#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "marlox-base/function_ref.h"
#include "marlox-core/spec.h"
#include "marlox-core/unit.h"

namespace marlox {

// The marker that accepts a unit's complexity, followed by ":" and a reason.
inline constexpr std::string_view kSuppressionMarker = "marlox-lint-ignore";

// Identity of a node within its tree (tree-sitter's node id).
using NodeId = const void*;

// A comment that holds the marker.
struct SuppressionHit {
  NodeId comment = nullptr;
  std::optional<std::string> reason;
};

// Comments that already marked a unit, so that the top-level search passes them over.
using UsedComments = std::unordered_set<NodeId>;

// Reads one comment: a hit when its text is valid UTF-8 and holds the marker.
std::optional<SuppressionHit> parse_suppression(TSNode comment, std::string_view source);

// The first marker among the comments inside `node` that start on `row`.
std::optional<SuppressionHit> find_marker_on_row(TSNode node, std::uint32_t row,
                                                 std::string_view source,
                                                 const CompiledLanguage& compiled);

// What a traversal already knows about a node among its siblings, so that the search need
// not look the node's parent up again (tree-sitter finds a parent by descending from the
// root, which costs time in proportion to the number of earlier siblings).
struct KnownSiblings {
  // The siblings before the node that the search before it can reach: the run of comments
  // and decorations right before it and the one sibling before that run, in source order.
  std::span<const TSNode> preceding;
  const TSTreeCursor* cursor = nullptr;  // standing on the node, to read what follows it
};

// Answers the known siblings of a node, or nothing when the node is not known.
using SiblingLookup = FunctionRef<std::optional<KnownSiblings>(TSNode)>;

// Searches around each anchor a language names for a unit; keeps the first hit.
class SuppressionFinder {
 public:
  SuppressionFinder(const CompiledLanguage& compiled, std::string_view source,
                    std::optional<SiblingLookup> known = std::nullopt)
      : compiled_(compiled), source_(source), known_(known) {}

  void visit(TSNode anchor);
  void operator()(TSNode anchor) { visit(anchor); }

  const std::optional<SuppressionHit>& hit() const { return hit_; }

 private:
  std::optional<SuppressionHit> search(TSNode anchor) const;
  std::optional<SuppressionHit> search_known(TSNode anchor, const KnownSiblings& known) const;

  const CompiledLanguage& compiled_;
  std::string_view source_;
  std::optional<SiblingLookup> known_;
  std::optional<SuppressionHit> hit_;
};

// The marker among the comments at the head of the file, before any code but the preamble.
std::optional<SuppressionHit> find_toplevel_suppression(TSNode root, const UsedComments& used,
                                                        std::string_view source,
                                                        const CompiledLanguage& compiled);

Suppression to_suppression(const std::optional<SuppressionHit>& hit);

// A marker comment that no unit took up, so that it suppresses nothing.
struct StrayMarker {
  std::uint32_t line = 0;  // 1-based, where the comment starts
  std::optional<std::string> reason;

  bool operator==(const StrayMarker&) const = default;
};

// The marker comments of `tree`, within its included ranges, that are not in `used`, in
// source order. Only the places where the marker text occurs are looked at, so a file
// without markers costs one substring search.
std::vector<StrayMarker> find_stray_markers(const TSTree* tree, const UsedComments& used,
                                            std::string_view source,
                                            const CompiledLanguage& compiled);

}  // namespace marlox
