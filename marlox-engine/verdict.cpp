/*
 * Judges each finding against its domain's threshold, a marker with a reason, the baseline that
 * applies to it, and optionally its scores at a revision, producing one Judged per finding.
 * Judge::operator() fills in the threshold and the baseline's recorded score first. It returns
 * early for units under their threshold or validly suppressed, and only then lets hold_to_revision
 * tighten the recorded score before choosing over, accepted or worsened. over_list and is_accepted
 * apply the threshold and baseline tests directly, without a Judge, while breaches runs a Judge on
 * each finding and keeps the breaches in input order.
 */
#include "marlox-engine/verdict.h"

namespace marlox {

std::uint32_t threshold_of(const Located& finding, const Workspace& workspace) {
  // finding.domain is used directly as an index into workspace.domains, and the unit's language
  // picks the per-language threshold.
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
  // With a workspace baseline every finding looks up key 0 whatever its domain. Otherwise it looks
  // up its own domain index, so a domain-1 finding with only baselines[0] loaded gets nullptr.
  auto found = baselines.find(workspace_baseline ? 0 : finding.domain);
  return found == baselines.end() ? nullptr : &found->second;
}

namespace {

// The score `finding` had at the revision, when it existed there.
std::optional<std::uint32_t> score_before(const Located& finding, const BaselineMap& since,
                                          bool workspace_baseline) {
  const Baseline* then = applicable_baseline(finding, since, workspace_baseline);
  // Empty both when no revision baseline applies and when that baseline does not record this
  // finding.
  return then ? then->recorded(finding) : std::nullopt;
}

// Holds an over unit to the revision as well as to its baseline (if any): both must accept
// it, so it is held to the lower score, and new to either means new.
void hold_to_revision(const Located& finding, const Judge& judge, bool has_baseline,
                      Judged& judged) {
  const std::optional<std::uint32_t> before =
      score_before(finding, *judge.since, judge.workspace_baseline);
  // Acceptance is voided in two cases: the unit did not exist at the revision, or its domain has a
  // baseline that does not record it. Clearing `recorded` then makes the caller choose
  // Verdict::over.
  if (!before || (has_baseline && !judged.recorded)) {
    judged.recorded.reset();
    return;
  }
  // Keeps the lower score. Baseline 30 and revision 25 give recorded 25 with from_revision set, so
  // a current score of 28 becomes worsened. Without a baseline, the revision score alone applies.
  if (!judged.recorded || *before < *judged.recorded) {
    judged.recorded = before;
    judged.from_revision = true;
  }
}

}  // namespace

Judged Judge::operator()(const Located& finding) const {
  Judged judged;
  judged.threshold = threshold_of(finding, workspace);
  const Baseline* baseline = applicable_baseline(finding, baselines, workspace_baseline);
  // Filled before the early returns, so under and suppressed verdicts may still carry a recorded
  // score.
  if (baseline) judged.recorded = baseline->recorded(finding);
  if (finding.unit.score <= judged.threshold) {
    judged.verdict = Verdict::under;
    return judged;
  }
  if (validly_suppressed(finding.unit)) {
    judged.verdict = Verdict::suppressed;
    return judged;
  }
  // Reached only for units over their threshold and not validly suppressed, so the revision never
  // affects the under or suppressed verdicts.
  if (since) hold_to_revision(finding, *this, baseline != nullptr, judged);
  if (!judged.recorded) {
    judged.verdict = Verdict::over;
  } else {
    // Equal scores are accepted: recorded 30 with score 30 is accepted, while recorded 29 with
    // score 30 is worsened.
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
  // An equal score counts as accepted. No revision is consulted here, unlike in Judge.
  return recorded && *recorded >= finding.unit.score;
}

std::vector<const Located*> breaches(const std::vector<Located>& findings, const Judge& judge) {
  std::vector<const Located*> result;
  for (const Located& finding : findings) {
    // Returns pointers into `findings`, which stay valid only while that vector is not changed.
    if (judge(finding).breach()) result.push_back(&finding);
  }
  return result;
}

}  // namespace marlox
