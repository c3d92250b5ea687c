/*
 * Gathers the suppression markers that suppress nothing, from two sources: suppressed units whose
 * score is not over their threshold, and markers attached to no unit. Only domains that report
 * unused markers contribute. Each record copies what its message needs, including place, reason,
 * score, threshold and the domain's strict-baseline setting. The list is sorted by display path,
 * then line, before it is returned, and unused_marker_text renders one record as a sentence.
 */
#include "marlox-engine/unused.h"

#include <algorithm>
#include <filesystem>

#include "marlox-base/paths.h"
#include "marlox-core/suppression.h"
#include "marlox-engine/verdict.h"

namespace marlox {
namespace {

// A domain index past the workspace's domains counts as not reporting. The builders below index
// domains without this check, so they run only after it has passed.
bool reported_in(std::size_t domain, const Workspace& workspace) {
  return domain < workspace.domains.size() && workspace.domains[domain].report_unused_markers;
}

UnusedMarker on_unit(const Located& finding, const Workspace& workspace) {
  UnusedMarker marker;
  marker.kind = UnusedKind::not_over_threshold;
  marker.display = finding.display;
  marker.key = finding.key;
  marker.line = finding.unit.line;
  marker.unit = qualified_name(finding.unit);
  marker.reason = finding.unit.suppression.reason;
  marker.score = finding.unit.score;
  // The threshold is looked up per finding, so units in one file may carry different thresholds.
  marker.threshold = threshold_of(finding, workspace);
  marker.domain = finding.domain;
  marker.strict = workspace.domains[finding.domain].strict_baseline;
  return marker;
}

// Unit, score and threshold stay empty here; the text for this kind never reads them.
UnusedMarker unattached(const LocatedMarker& stray, const Workspace& workspace) {
  UnusedMarker marker;
  marker.kind = UnusedKind::unattached;
  marker.display = stray.display;
  marker.key = stray.key;
  marker.line = stray.marker.line;
  marker.reason = stray.marker.reason;
  marker.domain = stray.domain;
  marker.strict = workspace.domains[stray.domain].strict_baseline;
  return marker;
}

// Display path by components, then line; markers of one place keep their order.
void order(std::vector<UnusedMarker>& markers) {
  // compare_paths decides when the displays differ; equal displays, or ones it finds equal, fall
  // back to line. The stable sort keeps markers at the same place in their input order.
  std::stable_sort(markers.begin(), markers.end(),
                   [](const UnusedMarker& a, const UnusedMarker& b) {
                     if (a.display != b.display) {
                       const int by_path = compare_paths(a.display, b.display);
                       if (by_path != 0) return by_path < 0;
                     }
                     return a.line < b.line;
                   });
}

}  // namespace

std::string_view unused_kind_name(UnusedKind kind) {
  // Any kind other than not_over_threshold is named "unattached".
  return kind == UnusedKind::not_over_threshold ? "not_over_threshold" : "unattached";
}

std::vector<UnusedMarker> unused_markers(const std::vector<Located>& findings,
                                         const std::vector<LocatedMarker>& strays,
                                         const Workspace& workspace) {
  std::vector<UnusedMarker> markers;
  for (const Located& finding : findings) {
    if (!reported_in(finding.domain, workspace)) continue;
    // A valid suppression on a unit that is not over its threshold hides nothing. A unit over its
    // threshold still needs its marker and is skipped.
    if (validly_suppressed(finding.unit) && !is_over(finding, workspace)) {
      markers.push_back(on_unit(finding, workspace));
    }
  }
  for (const LocatedMarker& stray : strays) {
    if (reported_in(stray.domain, workspace)) markers.push_back(unattached(stray, workspace));
  }
  order(markers);
  return markers;
}

bool reports_unused_markers(const Workspace& workspace) {
  // True when at least one domain reports unused markers; with no domains it is false.
  return std::any_of(workspace.domains.begin(), workspace.domains.end(),
                     [](const Domain& domain) { return domain.report_unused_markers; });
}

std::string unused_marker_text(const UnusedMarker& marker) {
  const std::string quoted = "`" + std::string(kSuppressionMarker) + "`";
  if (marker.kind == UnusedKind::unattached) {
    return quoted + " attaches to no unit and suppresses nothing";
  }
  // With score 12 and threshold 15 this gives "`marker` on ns::f suppresses nothing: it scores 12,
  // not over its threshold of 15". The value_or defaults cover fields that are left empty.
  return quoted + " on " + marker.unit.value_or("") + " suppresses nothing: it scores " +
         std::to_string(marker.score.value_or(0)) + ", not over its threshold of " +
         std::to_string(marker.threshold.value_or(0));
}

}  // namespace marlox
