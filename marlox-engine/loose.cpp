/*
 * Finds baseline entries that record more complexity than the current findings justify.
 * judge_loose walks the loaded baselines and counts those the scope cannot judge in not_judged. It
 * hands each remaining baseline to judge_one, which groups findings by file key and qualified unit
 * name and asks classify about every recorded entry. reason_name, reason_detail and
 * loose_entry_text turn a reported entry into text.
 */
#include "marlox-engine/loose.h"

#include <map>
#include <optional>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-engine/verdict.h"

namespace marlox {
namespace {

using GroupKey = std::pair<std::string, std::string>;  // file key, unit key
using Groups = std::map<GroupKey, std::vector<const Located*>>;

// What one loaded baseline is judged as: its label in messages, the directory it must
// cover, its file and its strictness.
struct JudgedBaseline {
  std::size_t index = 0;
  std::string label;
  std::filesystem::path root;
  std::filesystem::path file;
  bool strict = false;
  bool workspace_wide = false;
};

// With a workspace baseline every index is described the same way: it covers workspace.root and
// takes its strictness from domain 0, so workspace.domains must not be empty.
JudgedBaseline describe(std::size_t index, const Workspace& workspace, const LooseScope& scope) {
  JudgedBaseline judged;
  judged.index = index;
  if (scope.workspace_baseline) {
    judged.label = "baseline";
    judged.root = workspace.root;
    judged.file = *scope.workspace_baseline;
    judged.strict = workspace.domains[0].strict_baseline;
    judged.workspace_wide = true;
  } else {
    const Domain& domain = workspace.domains[index];
    judged.label = domain.name;
    judged.root = domain.root;
    judged.file = domain.baseline;
    judged.strict = domain.strict_baseline;
  }
  return judged;
}

// The groups hold pointers into findings, which must outlive them; a workspace-wide baseline takes
// the findings of every domain.
Groups group_findings(const std::vector<Located>& findings, const JudgedBaseline& judged) {
  Groups groups;
  for (const Located& finding : findings) {
    if (!judged.workspace_wide && finding.domain != judged.index) continue;
    groups[{finding.key, qualified_name(finding.unit)}].push_back(&finding);
  }
  return groups;
}

// The reason an entry recorded at `recorded` is looser than its findings, or nothing.
std::optional<ReportedLooseEntry> classify(const std::vector<const Located*>* group,
                                           std::uint32_t recorded, const Workspace& workspace) {
  ReportedLooseEntry entry;
  entry.recorded = recorded;
  if (group == nullptr) {
    entry.reason = LooseReason::unmatched;
    return entry;
  }
  // Validly suppressed findings are skipped, and the rest split at the threshold; with >=, a tie
  // under it goes to the later finding, whose threshold is reported. With threshold 15, scores 40
  // (suppressed), 9 and 12 give not_over_threshold 12.
  const Located* highest_under = nullptr;  // among the unsuppressed, not over
  std::optional<std::uint32_t> highest_over;
  for (const Located* finding : *group) {
    if (validly_suppressed(finding->unit)) continue;
    if (is_over(*finding, workspace)) {
      highest_over = std::max(highest_over.value_or(0), finding->unit.score);
    } else if (highest_under == nullptr || finding->unit.score >= highest_under->unit.score) {
      highest_under = finding;
    }
  }
  if (!highest_over && highest_under == nullptr) {
    entry.reason = LooseReason::suppressed;
    return entry;
  }
  if (!highest_over) {
    entry.reason = LooseReason::not_over_threshold;
    entry.score = highest_under->unit.score;
    entry.threshold = threshold_of(*highest_under, workspace);
    return entry;
  }
  // An entry is loose only when even the highest score over the threshold is below the record: 16
  // against 20 is lower, while 20 or 30 against 20 is not loose.
  if (*highest_over < recorded) {
    entry.reason = LooseReason::lower;
    entry.score = *highest_over;
    return entry;
  }
  return std::nullopt;
}

void judge_one(const JudgedBaseline& judged, const Baseline& baseline,
               const std::vector<Located>& findings, const Workspace& workspace,
               LooseJudgement& judgement) {
  Groups groups = group_findings(findings, judged);
  for (const auto& [file, units] : baseline.entries) {
    for (const auto& [unit, recorded] : units) {
      auto group = groups.find({file, unit});
      auto loose = classify(group == groups.end() ? nullptr : &group->second, recorded, workspace);
      if (!loose) continue;
      // A workspace-wide entry keeps no domain, so loose_entry_text labels it "baseline".
      if (!judged.workspace_wide) loose->domain = judged.label;
      loose->path = file;
      loose->unit = unit;
      loose->strict = judged.strict;
      loose->file = judged.file.native();
      judgement.loose.push_back(std::move(*loose));
    }
  }
}

}  // namespace

std::string_view reason_name(LooseReason reason) {
  switch (reason) {
    case LooseReason::unmatched:
      return "unmatched";
    case LooseReason::suppressed:
      return "suppressed";
    case LooseReason::not_over_threshold:
      return "not_over_threshold";
    case LooseReason::lower:
      return "lower";
  }
  // Reached only for a value outside the enumerators, since every case returns.
  return "unmatched";
}

std::string reason_detail(const ReportedLooseEntry& entry) {
  switch (entry.reason) {
    case LooseReason::unmatched:
      return "matched nothing in this scan";
    case LooseReason::suppressed:
      return "is suppressed";
    case LooseReason::not_over_threshold:
      return "scores " + std::to_string(entry.score.value_or(0)) + ", not over its threshold of " +
             std::to_string(entry.threshold.value_or(0));
    case LooseReason::lower:
      return "scores " + std::to_string(entry.score.value_or(0));
  }
  return {};
}

std::string loose_entry_text(const ReportedLooseEntry& entry) {
  const std::string label = entry.domain ? *entry.domain : "baseline";
  return label + ": " + entry.path + ": " + entry.unit + " is baselined at " +
         std::to_string(entry.recorded) + " but " + reason_detail(entry);
}

LooseJudgement judge_loose(const BaselineMap& baselines, const std::vector<Located>& findings,
                           const Workspace& workspace, const LooseScope& scope) {
  LooseJudgement judgement;
  for (const auto& [index, baseline] : baselines) {
    // Without a workspace baseline, an index with no matching domain is skipped without being
    // counted in not_judged.
    if (!scope.workspace_baseline && index >= workspace.domains.size()) continue;
    JudgedBaseline judged = describe(index, workspace, scope);
    // Judging here would report as unmatched every entry whose findings the run never produced.
    if (scope.partial || !is_covered(judged.root, scope.resolved_paths)) {
      ++judgement.not_judged;
      continue;
    }
    judge_one(judged, baseline, findings, workspace, judgement);
  }
  return judgement;
}

}  // namespace marlox
