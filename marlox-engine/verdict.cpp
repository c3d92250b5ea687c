#include "marlox-engine/verdict.h"

namespace marlox {

std::uint32_t threshold_of(const Located& finding, const Workspace& workspace) {
  return workspace.domains[finding.domain].threshold_for(finding.unit.language);
}

bool is_over(const Located& finding, const Workspace& workspace) {
  return finding.unit.score > threshold_of(finding, workspace);
}

bool validly_suppressed(const Unit& unit) {
  return unit.suppression.state == SuppressionState::Marked;
}

const Baseline* applicable_baseline(const Located& finding, const BaselineMap& baselines,
                                    bool workspace_baseline) {
  auto found = baselines.find(workspace_baseline ? 0 : finding.domain);
  return found == baselines.end() ? nullptr : &found->second;
}

Judged Judge::operator()(const Located& finding) const {
  Judged judged;
  judged.threshold = threshold_of(finding, workspace);
  if (const Baseline* baseline = applicable_baseline(finding, baselines, workspace_baseline)) {
    judged.recorded = baseline->recorded(finding);
  }
  if (finding.unit.score <= judged.threshold) {
    judged.verdict = Verdict::under;
  } else if (validly_suppressed(finding.unit)) {
    judged.verdict = Verdict::suppressed;
  } else if (!judged.recorded) {
    judged.verdict = Verdict::over;
  } else {
    judged.verdict = *judged.recorded >= finding.unit.score ? Verdict::accepted : Verdict::worsened;
  }
  return judged;
}

std::vector<const Located*> over_list(const std::vector<Located>& findings,
                                      const Workspace& workspace) {
  std::vector<const Located*> over;
  for (const Located& finding : findings) {
    if (is_over(finding, workspace) && !validly_suppressed(finding.unit)) {
      over.push_back(&finding);
    }
  }
  return over;
}

bool is_accepted(const Located& finding, const BaselineMap& baselines, bool workspace_baseline) {
  const Baseline* baseline = applicable_baseline(finding, baselines, workspace_baseline);
  if (baseline == nullptr) return false;
  auto recorded = baseline->recorded(finding);
  return recorded && *recorded >= finding.unit.score;
}

std::vector<const Located*> breaches(const std::vector<Located>& findings, const Judge& judge) {
  std::vector<const Located*> result;
  for (const Located& finding : findings) {
    if (judge(finding).breach()) result.push_back(&finding);
  }
  return result;
}

}  // namespace marlox
