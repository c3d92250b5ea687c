#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "marlox-base/function_ref.h"
#include "marlox-core/cursor_pool.h"
#include "marlox-core/explain.h"
#include "marlox-core/spec.h"

namespace marlox {

// How many levels of a tree one analysis follows, counted from the root through the units
// and into their bodies, and how many named containers inside each other it opens. The recursion
// over the tree stays inside a scanner thread's stack at this depth, even in a sanitizer
// build, and container paths stay short enough to copy into every unit record. Code below
// either limit is not scored, and the caller is told so that it can warn. Real code stays
// far from both.
inline constexpr std::uint32_t kMaxTreeDepth = 250000;
inline constexpr std::uint32_t kMaxContainerDepth = 1000;

// The levels of the tree and the containers that one analysis is inside, and whether it
// ever had to stop.
struct TreeDepth {
  std::uint32_t current = 0;
  std::uint32_t containers = 0;
  bool exceeded = false;
};

// One level deeper for the lifetime of the step; `entered` is false at the limit, where
// the caller goes no further.
class DepthStep {
 public:
  explicit DepthStep(TreeDepth& depth) : depth_(depth) {
    if (depth_.current >= kMaxTreeDepth) [[unlikely]] {
      depth_.exceeded = true;
      return;
    }
    ++depth_.current;
    entered_ = true;
  }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;
  ~DepthStep() {
    if (entered_) --depth_.current;
  }

  bool entered() const { return entered_; }

 private:
  TreeDepth& depth_;
  bool entered_ = false;
};

// A row of statements that a walk met, and the nesting its statements stand at.
struct BlockVisit {
  TSNode node;
  std::uint32_t nesting = 0;
};

// What stays fixed while one unit body (or the top-level code) is scored.
struct WalkContext {
  std::optional<TSNode> unit;  // nothing for the top-level walk
  const CompiledLanguage& compiled;
  std::string_view source;
  std::string_view unit_name;  // base name that recursive calls must use
  const UnitScope& scope;
  bool stop_at_units = false;  // the top-level walk skips units and opens containers
  CursorPool& cursors;         // scratch cursors of this walk
  TreeDepth& depth;            // how deep the analysis is; the walk stops at the limit
  std::vector<Increment>* increments = nullptr;  // when set, every increment is recorded here
  std::vector<BlockVisit>* blocks = nullptr;     // when set, every row of statements met
};

// Scores the subtree of `node`, which sits at `nesting`, adding to `score`.
void walk(TSNode node, std::uint32_t nesting, const WalkContext& context, std::uint32_t& score);

// Walks each named child of `node` at `nesting`.
void walk_children(TSNode node, std::uint32_t nesting, const WalkContext& context,
                   std::uint32_t& score);

// The default split of an if-like node into its parts, from the compiled fields and roles.
void if_parts_by_fields(TSNode node, const CompiledLanguage& compiled,
                        FunctionRef<void(const IfPart&)> emit);

// The first named child that is not a comment; a kind outside the table counts.
std::optional<TSNode> first_significant_child(TSNode node, const CompiledLanguage& compiled);

}  // namespace marlox
