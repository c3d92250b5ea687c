#pragma once

// Which rows of statements of a unit could move into a function of their own, and what the
// unit and the new function would score then. The prediction is exact: it takes the
// increments the walk recorded, each with its nesting, and the nesting at which each row of
// statements stood, so that it needs one pass over the unit's tree and its increments.

#include <tree_sitter/api.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "marlox-core/spec.h"
#include "marlox-core/unit.h"
#include "marlox-core/walk.h"

namespace marlox {

// At most this many suggestions per unit, none overlapping another.
inline constexpr std::size_t kMaxExtractions = 3;

// What one unit's walk left for its suggestions.
struct ExtractionInput {
  TSNode unit;
  TSNode body;
  const CompiledLanguage& compiled;
  std::string_view source;
  std::uint32_t score = 0;
  std::span<const Increment> increments;  // in source order
  std::span<const BlockVisit> blocks;     // the rows of statements the walk met
};

// The rows whose extraction brings the larger of the two scores below the unit's score, the
// smallest larger score first; at most `kMaxExtractions`, not overlapping. A row that jumps
// out of itself (see `ExtractionSpec`) is never offered. Empty for a language without an
// extraction table.
std::vector<ExtractSuggestion> suggest_extractions(const ExtractionInput& input);

}  // namespace marlox
