/*
 * Writes findings as GitHub workflow annotations on standard output while holding the stdout lock.
 * Each breach becomes an error annotation, then the caller's annotation lines follow unchanged.
 * breach_text chooses the message: against the recorded score when the applicable baseline records
 * the unit, otherwise against the unit's threshold.
 */
#include "marlox-lint/github_report.h"

#include "marlox-engine/report.h"
#include "marlox-lint/annotation.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

std::string breach_text(const Located& finding, const Workspace& workspace,
                        const Baseline* baseline) {
  std::string text = qualified_name(finding.unit) + " scores " + std::to_string(finding.unit.score);
  // A recorded score takes precedence: a baselined unit is described by how far it rose, never by
  // its threshold.
  if (auto recorded = baseline ? baseline->recorded(finding) : std::nullopt) {
    return text + ", above its baselined " + std::to_string(*recorded);
  }
  return text + ", over the threshold of " + std::to_string(threshold_of(finding, workspace));
}

}  // namespace

std::error_code write_github_report(const std::vector<Located>& findings, const Args& args,
                                    const Workspace& workspace, const BaselineMap& baselines,
                                    const std::vector<std::string>& annotations) {
  auto lock = lock_stdout();
  bool workspace_baseline = args.baseline.has_value();
  // args.baseline decides whether a workspace baseline applies to every domain. The same flag
  // picks both the breaches and each one's baseline, so the two agree.
  for (const Located* finding : breaches(findings, workspace, baselines, workspace_baseline)) {
    const Baseline* baseline = applicable_baseline(*finding, baselines, workspace_baseline);
    std::string line = annotate(Level::error, finding->display.str(), finding->unit.line,
                                breach_text(*finding, workspace, baseline));
    // The first failed write returns at once, and nothing after it is written.
    if (auto error = write_stdout(line + "\n")) return error;
  }
  for (const std::string& annotation : annotations) {
    if (auto error = write_stdout(annotation + "\n")) return error;
  }
  return {};
}

}  // namespace marlox
