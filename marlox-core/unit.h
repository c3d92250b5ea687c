#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/explain.h"
#include "marlox-core/spec.h"

namespace marlox {

enum class SuppressionState : std::uint8_t { NotMarked, MarkedWithoutReason, Marked };

struct Suppression {
  SuppressionState state = SuppressionState::NotMarked;
  std::string reason;  // non-empty exactly when state is Marked

  bool operator==(const Suppression&) const = default;
};

// A row of statements that could move into a function of its own, with what the unit and
// the new function would score then.
struct ExtractSuggestion {
  std::uint32_t start_line = 0;    // 1-based
  std::uint32_t start_column = 0;  // 1-based, in bytes
  std::uint32_t end_line = 0;      // the line of the row's last byte
  std::uint32_t end_column = 0;    // 1-based, the byte after the row's last one
  std::uint32_t score_after = 0;   // of the unit, with a call in place of the row
  std::uint32_t extracted_score = 0;
  std::uint32_t statements = 0;  // how many statements the row holds
  std::string opener;            // the first statement's word: "if", "loop", "statement", ...

  bool operator==(const ExtractSuggestion&) const = default;
};

// One scored unit of a file.
struct Unit {
  std::string name;
  std::optional<std::string> container;  // enclosing containers joined by "::"
  Suppression suppression;
  std::string_view language;  // static: the language spec's name
  std::uint32_t line = 0;     // 1-based
  std::uint32_t end_line = 0;
  std::uint32_t score = 0;
  NameOrigin origin = NameOrigin::Declared;
  std::vector<Increment> increments;  // what the score is made of, in source order; empty
                                      // unless the unit was scored with an explanation
  // Best first; computed only for a unit over the bound the analysis was asked to suggest
  // extractions above.
  std::vector<ExtractSuggestion> extractions;

  bool operator==(const Unit&) const = default;
};

// container::name, or name without a container. The unit key of baselines and reports.
std::string qualified_name(const Unit& unit);

// "the loop at 12", or "3 statements from the if at 12".
std::string extraction_summary(const ExtractSuggestion& suggestion);

}  // namespace marlox
