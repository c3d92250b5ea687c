#pragma once

// The loose entries of baselines: entries that accept more complexity than the code has.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox {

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
  // The baseline file that holds the entry, as text: a path object for each of a large
  // baseline's entries would hold every component of it too.
  std::string file;

  bool operator==(const ReportedLooseEntry&) const = default;
};

// "matched nothing in this scan", "is suppressed", "scores N, not over its threshold of T",
// "scores N".
std::string reason_detail(const ReportedLooseEntry& entry);

// "api: a.go: f is baselined at 20 but scores 16": the domain's name, or "baseline" for the
// workspace baseline, first.
std::string loose_entry_text(const ReportedLooseEntry& entry);

// Which of the loaded baselines a run judges.
struct LooseScope {
  // --baseline: the one file that holds the workspace's baseline (index 0).
  std::optional<std::filesystem::path> workspace_baseline;
  // The run saw part of a domain only (--stdin, --domain or --lang): it judges no baseline.
  bool partial = false;
  // The scanned paths, resolved: a baseline is judged only when they cover its directory.
  const std::vector<std::filesystem::path>& resolved_paths;
};

struct LooseJudgement {
  std::vector<ReportedLooseEntry> loose;  // baseline by baseline, in file and unit order
  std::size_t not_judged = 0;             // baselines the run could not judge
};

// Finds the loose entries of every baseline the run can judge.
LooseJudgement judge_loose(const BaselineMap& baselines, const std::vector<Located>& findings,
                           const Workspace& workspace, const LooseScope& scope);

}  // namespace marlox
