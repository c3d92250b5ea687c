#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "marlox-core/explain.h"
#include "marlox-core/spec.h"

namespace marlox {

// The body scores of one document's units from its last analysis, and what each child of the
// root added to the top-level code, kept across edits so that the next analysis walks again
// only the units and top-level parts an edit reached. A unit's walk reads nothing
// but the unit's own subtree, its base name, its scope and how deep it stands; the memo
// keeps each score with the byte range of its unit node, moves the ranges along with the
// edits of the text, and forgets every unit that an edit or a change of the syntax tree
// touched. What is left is a unit whose bytes and subtree are as they were, so its score
// and increments are those a full walk gives. Belongs to one document; one thread.
class ScoreMemo {
 public:
  // What a walk of one unit (or of one child of the root, for the top-level code) gave,
  // keyed by where its node stands.
  struct Entry {
    std::uint32_t start_byte = 0;
    std::uint32_t end_byte = 0;
    TSSymbol symbol = 0;
    const CompiledLanguage* compiled = nullptr;
    std::uint32_t depth = 0;  // the analysis depth at which the walk began
    bool explain = false;
    std::string name;
    UnitScope scope;
    std::uint32_t score = 0;
    // The increments, with lines counted from the unit node's first row and, on that row,
    // columns from the node's first column.
    std::vector<Increment> increments;
  };

  // The text changed as `edit` says (the edit given to `ts_tree_edit`): units after it
  // move, units it touches are forgotten.
  void edit(const TSInputEdit& edit);
  // The tree was parsed again; `changed` are the ranges whose syntax differs
  // (`ts_tree_get_changed_ranges`). Units that touch one are forgotten.
  void reparsed(std::span<const TSRange> changed);
  // The tree is gone or was parsed from scratch: nothing is kept.
  void clear() {
    units_.clear();
    toplevel_.clear();
  }

  // The score of the unit at `node`, if an earlier walk with the same inputs is known. The
  // analysis that asks takes the entry over (see `replace`).
  Entry* find(TSNode node, const CompiledLanguage& compiled, std::uint32_t depth, bool explain,
              const std::string& name, const UnitScope& scope);
  // Likewise for what the child `node` of the root added to the top-level score.
  Entry* find_toplevel(TSNode node, const CompiledLanguage& compiled, std::uint32_t depth,
                       bool explain);

  // The entries of one analysis replace those of the last when it ends.
  void replace(std::vector<Entry>&& units, std::vector<Entry>&& toplevel) {
    units_ = std::move(units);
    toplevel_ = std::move(toplevel);
  }

  std::size_t size() const { return units_.size() + toplevel_.size(); }

 private:
  // Both in document order: units never nest, nor do children of the root, so starts
  // increase.
  std::vector<Entry> units_;
  std::vector<Entry> toplevel_;
};

// Increments of a unit node that starts at `start`, made relative to it (see `Entry`).
std::vector<Increment> relative_increments(std::vector<Increment> increments, TSPoint start);
// The inverse, for the unit node as it stands now.
std::vector<Increment> absolute_increments(std::vector<Increment> increments, TSPoint start);

}  // namespace marlox
