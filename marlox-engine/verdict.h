#pragma once

// The one judgement of a finding, for every front end and report: its threshold, whether a
// marker or a baseline accepts it, and so whether it is a breach.

#include <cstdint>
#include <optional>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"

namespace marlox {

// The finding's domain's per-language threshold, else the domain's threshold.
std::uint32_t threshold_of(const Located& finding, const Workspace& workspace);
bool is_over(const Located& finding, const Workspace& workspace);
// A marker with a reason; a marker without one suppresses nothing.
bool validly_suppressed(const Unit& unit);

// The baseline that may accept the finding: its domain's, or index 0 with a workspace
// baseline. Nothing when that baseline was not loaded.
const Baseline* applicable_baseline(const Located& finding, const BaselineMap& baselines,
                                    bool workspace_baseline);

// What a run makes of a unit.
enum class Verdict : std::uint8_t {
  under,       // not over its threshold
  suppressed,  // over it, but accepted by a marker with a reason
  over,        // over it: a breach
  accepted,    // over it, and its baseline records this score or a higher one
  worsened,    // over it, and above the score its baseline records: a breach
};

struct Judged {
  Verdict verdict = Verdict::under;
  std::uint32_t threshold = 0;
  std::optional<std::uint32_t> recorded;  // the applicable baseline's score for the unit, if any

  bool over() const { return verdict != Verdict::under; }  // over its threshold
  bool breach() const { return verdict == Verdict::over || verdict == Verdict::worsened; }
};

// What a finding is judged against.
struct Judge {
  const Workspace& workspace;
  const BaselineMap& baselines;
  bool workspace_baseline = false;  // one baseline for the whole workspace (--baseline)

  Judged operator()(const Located& finding) const;
};

// Over the threshold and not validly suppressed, in report order.
std::vector<const Located*> over_list(const std::vector<Located>& findings,
                                      const Workspace& workspace);
bool is_accepted(const Located& finding, const BaselineMap& baselines, bool workspace_baseline);
// The breaches among `findings`, in report order.
std::vector<const Located*> breaches(const std::vector<Located>& findings, const Judge& judge);

}  // namespace marlox
