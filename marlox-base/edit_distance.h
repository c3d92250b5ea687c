#pragma once

#include <cstddef>
#include <string_view>

namespace marlox {

// Levenshtein distance between two UTF-8 texts, counted in Unicode scalar values:
// insertions, deletions and substitutions cost 1 each. A byte that is not part of valid
// UTF-8 counts as one value of its own.
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace marlox
