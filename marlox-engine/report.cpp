/*
 * Decides which scored findings count as breaches. A finding is over when its score exceeds its
 * domain's threshold for its language, drops out when it is marked suppressed, and is accepted
 * when the applicable baseline records a score at least as high. breaches combines these three
 * checks in that order. The reason functions give fixed names and messages for each LooseReason.
 */
#include "marlox-engine/report.h"

namespace marlox {

std::uint32_t threshold_of(const Located& finding, const Workspace& workspace) {
  // The threshold depends on both the finding's domain and its language, so the same score can be
  // over in one domain and not in another.
  return workspace.domains[finding.domain].threshold_for(finding.unit.language);
}

bool is_over(const Located& finding, const Workspace& workspace) {
  // The comparison is strict: with a threshold of 15, a score of 15 is not over and 16 is.
  return finding.unit.score > threshold_of(finding, workspace);
}

bool validly_suppressed(const Unit& unit) {
  // Only the Marked state counts; a finding in any other suppression state stays in the over list.
  return unit.suppression.state == SuppressionState::Marked;
}

const Baseline* applicable_baseline(const Located& finding, const BaselineMap& baselines,
                                    bool workspace_baseline) {
  // With the workspace baseline, every finding uses the entry under key 0, whatever its domain;
  // otherwise the entry is looked up by the finding's domain.
  auto found = baselines.find(workspace_baseline ? 0 : finding.domain);
  return found == baselines.end() ? nullptr : &found->second;
}

std::vector<const Located*> over_list(const std::vector<Located>& findings,
                                      const Workspace& workspace) {
  std::vector<const Located*> over;
  for (const Located& finding : findings) {
    if (is_over(finding, workspace) && !validly_suppressed(finding.unit)) {
      // The pointers point into findings and stay valid only while that vector is unchanged.
      over.push_back(&finding);
    }
  }
  return over;
}

bool is_accepted(const Located& finding, const BaselineMap& baselines, bool workspace_baseline) {
  const Baseline* baseline = applicable_baseline(finding, baselines, workspace_baseline);
  if (baseline == nullptr) return false;
  auto recorded = baseline->recorded(finding);
  // Accepted only when the baseline recorded a score and that score is at least today's: recorded
  // 20 accepts a score of 18 but not 22.
  return recorded && *recorded >= finding.unit.score;
}

std::vector<const Located*> breaches(const std::vector<Located>& findings,
                                     const Workspace& workspace, const BaselineMap& baselines,
                                     bool workspace_baseline) {
  std::vector<const Located*> result;
  for (const Located* finding : over_list(findings, workspace)) {
    // A breach is over, not suppressed, and not accepted by its baseline.
    if (!is_accepted(*finding, baselines, workspace_baseline)) result.push_back(finding);
  }
  return result;
}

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
  // Reached only for a value outside the enumerators.
  return "unmatched";
}

std::string reason_detail(const ReportedLooseEntry& entry) {
  switch (entry.reason) {
    case LooseReason::unmatched:
      return "matched nothing in this scan";
    case LooseReason::suppressed:
      return "is suppressed";
    case LooseReason::not_over_threshold:
      // value_or(0) prints 0 when the score or threshold is absent.
      return "scores " + std::to_string(entry.score.value_or(0)) + ", not over its threshold of " +
             std::to_string(entry.threshold.value_or(0));
    case LooseReason::lower:
      return "scores " + std::to_string(entry.score.value_or(0));
  }
  // An out-of-range reason gets an empty detail.
  return {};
}

}  // namespace marlox
