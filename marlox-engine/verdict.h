#pragma once

// The one judgement of a finding, for every front end and report: its threshold, whether a
// marker or a baseline accepts it, and so whether it is a breach.

#include <cstdint>
#include <optional>
#include <string_view>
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
  // The score the unit is held to: its baseline's, or with a revision to judge against, the
  // lower of that and its score at the revision. Always there when accepted or worsened.
  std::optional<std::uint32_t> recorded;
  bool from_revision = false;  // `recorded` is the unit's score at the revision

  bool over() const { return verdict != Verdict::under; }  // over its threshold
  bool breach() const { return verdict == Verdict::over || verdict == Verdict::worsened; }
};

// What a finding is judged against.
struct Judge {
  Judge(const Workspace& workspace, const BaselineMap& baselines, bool workspace_baseline = false,
        const BaselineMap* since = nullptr, std::string_view revision = {})
      : workspace(workspace),
        baselines(baselines),
        workspace_baseline(workspace_baseline),
        since(since),
        revision(revision) {}

  const Workspace& workspace;
  const BaselineMap& baselines;
  bool workspace_baseline;  // one baseline for the whole workspace (--baseline)
  // With --new-from-rev: the units' scores at the revision, keyed as the baselines are. A
  // unit over its threshold is then accepted only if it existed there and scores no higher
  // now, and, where its domain has a baseline, that baseline accepts it too.
  const BaselineMap* since;
  std::string_view revision;  // as given, for messages

  Judged operator()(const Located& finding) const;
};

// Over the threshold and not validly suppressed, in report order.
std::vector<const Located*> over_list(const std::vector<Located>& findings,
                                      const Workspace& workspace);
bool is_accepted(const Located& finding, const BaselineMap& baselines, bool workspace_baseline);
// The breaches among `findings`, in report order.
std::vector<const Located*> breaches(const std::vector<Located>& findings, const Judge& judge);

}  // namespace marlox
