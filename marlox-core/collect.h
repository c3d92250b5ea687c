#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/score_memo.h"
#include "marlox-core/spec.h"
#include "marlox-core/suppression.h"
#include "marlox-core/unit.h"

namespace marlox {

// The name of the pseudo-unit that holds the code outside every unit.
inline constexpr std::string_view kToplevelName = "<toplevel>";

// Every unit of a parsed file in document order, then the "<toplevel>" pseudo-unit
// when `toplevel` is set and top-level code scores above 0; already disambiguated.
// With `explain`, each unit also carries the increments its score is made of. With
// `strays`, the marker comments that no unit took up are stored there.
std::vector<Unit> analyze(const TSTree* tree, std::string_view source,
                          const CompiledLanguage& compiled, bool toplevel, bool explain = false,
                          std::vector<StrayMarker>* strays = nullptr);

// As `analyze`, but repeated names are left unnumbered: for a caller that joins the records
// of several parses of one file and then numbers the whole list once with `disambiguate`.
// `too_deep`, when given, tells whether the tree went deeper than `kMaxTreeDepth`, so that
// the code below that depth went unscored. With `memo`, the units an earlier analysis of
// the same document already walked, and that no edit since reached, take their scores from
// it instead of a walk, with the same result; the memo then holds this analysis's units.
// With `suggest_above`, each unit that scores more carries its extraction suggestions.
std::vector<Unit> analyze_unnumbered(const TSTree* tree, std::string_view source,
                                     const CompiledLanguage& compiled, bool toplevel,
                                     bool explain = false, bool* too_deep = nullptr,
                                     std::vector<StrayMarker>* strays = nullptr,
                                     ScoreMemo* memo = nullptr,
                                     std::optional<std::uint32_t> suggest_above = std::nullopt);

// Numbers repeated Positional and Anonymous names per (container, name): x, x~2, x~3.
void disambiguate(std::vector<Unit>& units);

// Row of the first child that is neither a comment nor a decoration; else the node's row.
std::uint32_t declaration_row(TSNode node, const CompiledLanguage& compiled);

// 1-based last line of `node`, never below `line`.
std::uint32_t last_line(TSNode node, std::uint32_t line);

std::optional<std::string> join_container(std::optional<std::string_view> path,
                                          std::optional<std::string_view> name);

}  // namespace marlox
