/*
 * Builds the text forms of units and extraction suggestions that reports use: a unit's qualified
 * name and a short phrase that locates a suggested row.
 */
#include "marlox-core/unit.h"

namespace marlox {

std::string qualified_name(const Unit& unit) {
  if (!unit.container) return unit.name;
  std::string qualified;
  qualified.reserve(unit.container->size() + 2 + unit.name.size());
  qualified.append(*unit.container).append("::").append(unit.name);
  return qualified;
}

std::string extraction_summary(const ExtractSuggestion& suggestion) {
  std::string opener = "the " + suggestion.opener + " at " + std::to_string(suggestion.start_line);
  // Zero or one statement gives the bare phrase, e.g. "the loop at 12".
  if (suggestion.statements <= 1) return opener;
  return std::to_string(suggestion.statements) + " statements from " + opener;
}

}  // namespace marlox
