/*
 * Builds the uniform CiIssue entries that CI-imported formats consume, and the unit message shared
 * by more formats. visit_ci_issues walks the findings, loose entries, unused markers and placed
 * notifications in that order. Each goes through a builder that sets its rule, level, workspace
 * path, clamped line and a versioned identity string. finding_message words a unit by its verdict,
 * and acceptance adds what accepts a unit that is over its threshold but no breach.
 */
#include "marlox-report/ci_issues.h"

#include <algorithm>

#include "marlox-base/paths.h"

namespace marlox {
namespace {

std::string finding_path(const Located& finding, const RunResults& results) {
  return workspace_path(finding.key, finding.domain, results.workspace(),
                        results.judge.workspace_baseline);
}

// For example "marloxUnit/v1:a.go:worse" when the path is a.go. Two units with one qualified name
// in one file share it.
std::string unit_identity(const std::string& path, const Unit& unit) {
  return "marloxUnit/v1:" + path + ":" + qualified_name(unit);
}

CiIssue finding_issue(const Located& finding, const Judged& judged, const RunResults& results) {
  CiIssue issue;
  issue.rule = std::string(kComplexityRulePrefix) + std::string(finding.unit.language);
  issue.level = judged.breach() ? Level::error : Level::notice;
  issue.message = finding_message(finding, judged, results.judge);
  issue.path = finding_path(finding, results);
  issue.line = std::max<std::uint32_t>(finding.unit.line, 1);
  issue.end_line = std::max(finding.unit.end_line, issue.line);
  issue.identity = unit_identity(issue.path, finding.unit);
  issue.finding = &finding;
  issue.judged = judged;
  return issue;
}

// On the first line of the baseline file that holds the entry.
CiIssue loose_issue(const ReportedLooseEntry& entry, const RunResults& results) {
  CiIssue issue;
  issue.rule = kLooseRule;
  issue.level = entry.strict ? Level::error : Level::warning;
  issue.message = loose_entry_text(entry);
  issue.path = normalize_key(resolve(entry.file), results.workspace().root);
  issue.identity = "marloxLooseEntry/v1:" + issue.path + ":" + entry.path + ":" + entry.unit;
  return issue;
}

CiIssue unused_issue(const UnusedMarker& marker, const RunResults& results) {
  CiIssue issue;
  issue.rule = kUnusedRule;
  issue.level = marker.strict ? Level::error : Level::warning;
  issue.message = unused_marker_text(marker);
  issue.path = workspace_path(marker.key, marker.domain, results.workspace(),
                              results.judge.workspace_baseline);
  issue.line = std::max<std::uint32_t>(marker.line, 1);
  issue.identity = "marloxUnusedMarker/v1:" + issue.path + ":" +
                   (marker.unit ? *marker.unit : "line " + std::to_string(marker.line));
  return issue;
}

// Expects note.path to be set; visit_ci_issues passes only placed notes. The line and text in the
// identity keep two warnings at one place apart.
CiIssue warning_issue(const Notification& note) {
  CiIssue issue;
  issue.rule = kWarningRule;
  issue.level = note.level;
  issue.message = note.text;
  issue.path = *note.path;
  issue.line = std::max<std::uint32_t>(note.line, 1);
  issue.identity =
      "marloxWarning/v1:" + issue.path + ":" + std::to_string(issue.line) + ":" + note.text;
  return issue;
}

// What accepts a unit that is over its threshold without being a breach.
std::string acceptance(const Located& finding, const Judged& judged, const Judge& judge) {
  // A marked unit gives its marker's reason. Otherwise the recorded score is named, 0 when there
  // is none: kept at 30 gives ", accepted by a baseline at 30", or the revision's wording when
  // judged against a revision.
  if (judged.verdict == Verdict::suppressed) {
    return ", accepted by its marker: " + finding.unit.suppression.reason;
  }
  const std::string recorded = std::to_string(judged.recorded.value_or(0));
  if (judged.from_revision) {
    return ", accepted as it scored " + recorded + " at " + std::string(judge.revision);
  }
  return ", accepted by a baseline at " + recorded;
}

}  // namespace

// worse (26, threshold 15, baselined at 20) gives "worse scores 26, above its baselined 20 and
// over the threshold of 15", with breach_reason supplying the middle. Suppressed and accepted
// leave the switch and take the acceptance wording.
std::string finding_message(const Located& finding, const Judged& judged, const Judge& judge) {
  std::string text = qualified_name(finding.unit) + " scores " + std::to_string(finding.unit.score);
  const std::string threshold = std::to_string(judged.threshold);
  switch (judged.verdict) {
    case Verdict::under:
      return text + ", not over its threshold of " + threshold;
    case Verdict::over:
      return text + ", over the threshold of " + threshold;
    case Verdict::worsened:
      return text + ", " + breach_reason(judged, judge) + " and over the threshold of " + threshold;
    case Verdict::suppressed:
    case Verdict::accepted:
      break;
  }
  return text + ", over the threshold of " + threshold + acceptance(finding, judged, judge);
}

// Non-breach findings are visited only with options.all.
void visit_ci_issues(const RunResults& results, const ReportOptions& options,
                     const std::function<void(const CiIssue&)>& visit) {
  for (const Located& finding : results.findings) {
    const Judged judged = results.judge(finding);
    if (options.all || judged.breach()) visit(finding_issue(finding, judged, results));
  }
  for (const ReportedLooseEntry& entry : results.loose) visit(loose_issue(entry, results));
  if (results.unused) {
    for (const UnusedMarker& marker : *results.unused) visit(unused_issue(marker, results));
  }
  // Notifications without a path are skipped, since an entry needs a place.
  for (const Notification& note : results.notes.notifications) {
    if (note.path) visit(warning_issue(note));
  }
}

}  // namespace marlox
