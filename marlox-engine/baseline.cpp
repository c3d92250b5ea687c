/*
 * Builds a baseline from findings and looks up a finding's recorded score. It also renders a
 * baseline as JSON with a version and entries keyed by file key, then by qualified unit name.
 */
#include "marlox-engine/baseline.h"

#include <nlohmann/json.hpp>

namespace marlox {

std::string render_baseline(const Baseline& baseline) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [file, units] : baseline.entries) {
    nlohmann::ordered_json scores = nlohmann::ordered_json::object();
    for (const auto& [unit, score] : units) scores[unit] = score;
    entries[file] = std::move(scores);
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["version"] = baseline.version;
  document["entries"] = std::move(entries);
  // Indents by two spaces, leaves non-ASCII unescaped and replaces invalid UTF-8 instead of
  // throwing; keys come out sorted because the std::map is iterated in order.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

Baseline Baseline::from_findings(std::span<const Located* const> findings) {
  Baseline baseline;
  for (const Located* finding : findings) {
    auto& units = baseline.entries[finding->key];
    // When one unit key appears twice, the higher score is kept: scores 12 then 15 record 15.
    auto [entry, inserted] = units.try_emplace(qualified_name(finding->unit), finding->unit.score);
    if (!inserted && entry->second < finding->unit.score) entry->second = finding->unit.score;
  }
  return baseline;
}

// Looks up by file key, then by qualified name; nothing when either is absent.
std::optional<std::uint32_t> Baseline::recorded(const Located& finding) const {
  auto file = entries.find(finding.key);
  if (file == entries.end()) return std::nullopt;
  auto unit = file->second.find(qualified_name(finding.unit));
  if (unit == file->second.end()) return std::nullopt;
  return unit->second;
}

}  // namespace marlox
