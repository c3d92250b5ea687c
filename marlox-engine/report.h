#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox {

// ---- Judging rules shared by the run driver, the judgement and the reports ----

// The finding's domain's per-language threshold, else the domain's threshold.
std::uint32_t threshold_of(const Located& finding, const Workspace& workspace);
bool is_over(const Located& finding, const Workspace& workspace);
// A marker with a reason; a marker without one suppresses nothing.
bool validly_suppressed(const Unit& unit);

// The baseline that may accept the finding: its domain's, or index 0 with a workspace
// baseline. Nothing when that baseline was not loaded.
const Baseline* applicable_baseline(const Located& finding, const BaselineMap& baselines,
                                    bool workspace_baseline);

// Over the threshold and not validly suppressed, in report order.
std::vector<const Located*> over_list(const std::vector<Located>& findings,
                                      const Workspace& workspace);
bool is_accepted(const Located& finding, const BaselineMap& baselines, bool workspace_baseline);
// The over list minus the accepted findings, in report order.
std::vector<const Located*> breaches(const std::vector<Located>& findings,
                                     const Workspace& workspace, const BaselineMap& baselines,
                                     bool workspace_baseline);

// ---- Loose baseline entries ----

enum class LooseReason : std::uint8_t { unmatched, suppressed, not_over_threshold, lower };

std::string_view reason_name(LooseReason reason);  // "unmatched", ..., "lower"

struct ReportedLooseEntry {
  std::optional<std::string> domain;  // absent for the workspace baseline
  std::string path;
  std::string unit;
  std::uint32_t recorded = 0;
  LooseReason reason = LooseReason::unmatched;
  std::optional<std::uint32_t> score;
  std::optional<std::uint32_t> threshold;
  bool strict = false;

  bool operator==(const ReportedLooseEntry&) const = default;
};

// "matched nothing in this scan", "is suppressed", "scores N, not over its threshold of T",
// "scores N".
std::string reason_detail(const ReportedLooseEntry& entry);

}  // namespace marlox
