#pragma once

// What the formats that CI systems import (gitlab, sonar, rdjsonl) list, one entry at a time
// in one shape: its rule, level, message, place and identity. Each of those formats only
// maps an entry to its own fields.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "marlox-report/report.h"

namespace marlox {

inline constexpr std::string_view kComplexityRulePrefix = "cognitive-complexity/";  // + language
inline constexpr std::string_view kLooseRule = "loose-baseline-entry";
inline constexpr std::string_view kUnusedRule = "unused-marker";
inline constexpr std::string_view kWarningRule = "run-warning";  // a warning about a place

// One entry of such a report.
struct CiIssue {
  std::string rule;
  Level level = Level::error;  // a breach is an error, a unit listed only for --all a notice
  std::string message;         // names the unit, its score and its threshold
  std::string path;  // relative to the workspace root, "/" separators; absolute outside it
  std::uint32_t line = 1;
  std::optional<std::uint32_t> end_line;  // a unit's last line
  // "marloxUnit/v1:a.go:f": the identity of SARIF's partial fingerprints and of the
  // baselines, with the fingerprint's name first. Two units of one name in one file share it.
  std::string identity;
  const Located* finding = nullptr;  // the unit of a finding's entry
  Judged judged{};                   // the finding's judgement
};

// Calls `visit` with every entry, in this order: the breaches (every unit with `all`) in
// report order, the loose baseline entries, the unused markers, and the run's warnings
// that point at a place in a file.
void visit_ci_issues(const RunResults& results, const ReportOptions& options,
                     const std::function<void(const CiIssue&)>& visit);

// A unit's message in every format for CI systems (checkstyle, junit and azure too): "big
// scores 16, over the threshold of 15"; a unit that is no breach says why: "small
// scores 3, not over its threshold of 15", "marked scores 18, over the threshold of 15,
// accepted by its marker: table", "kept scores 17, over the threshold of 15, accepted by
// a baseline at 17"; a breach of its baseline entry: "grown scores 19, above its
// baselined 17 and over the threshold of 15". Judged against a revision (`from_revision`),
// "grown scores 19, up from 16 at main and over the threshold of 15" and "kept scores 17,
// over the threshold of 15, accepted as it scored 17 at main".
std::string finding_message(const Located& finding, const Judged& judged, const Judge& judge);

}  // namespace marlox
