// The order of a run: set up (run_setup), gather the findings (run_gather), then either
// write baselines (run_baseline) or judge the baselines, write the report and the summary.

#include "marlox-lint/run.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "marlox-base/paths.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/report.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/annotation.h"
#include "marlox-lint/github_report.h"
#include "marlox-lint/html_report.h"
#include "marlox-lint/json_report.h"
#include "marlox-lint/judge.h"
#include "marlox-lint/output.h"
#include "marlox-lint/run_baseline.h"
#include "marlox-lint/run_gather.h"
#include "marlox-lint/run_output.h"
#include "marlox-lint/run_setup.h"
#include "marlox-lint/run_stdin.h"
#include "marlox-lint/sarif_report.h"
#include "marlox-lint/terminal.h"
#include "marlox-lint/text_report.h"
#include "marlox-lint/unused_markers.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

using RunResult = Result<std::uint8_t>;

// Loads the baseline at `path` into `baselines` under `index`; a missing file is none.
Result<void> load_into(BaselineMap& baselines, std::size_t index, const fs::path& path) {
  if (!baseline_file_exists(path)) return {};
  auto loaded = Baseline::load(path);
  if (!loaded) return loaded.error();
  baselines.emplace(index, std::move(loaded).value());
  return {};
}

Result<BaselineMap> load_baselines(const Args& args, const Workspace& workspace) {
  BaselineMap baselines;
  if (args.baseline) {
    if (auto loaded = load_into(baselines, 0, *args.baseline); !loaded) return loaded.error();
    return baselines;
  }
  for (std::size_t index = 0; index < workspace.domains.size(); ++index) {
    auto loaded = load_into(baselines, index, workspace.domains[index].baseline);
    if (!loaded) return loaded.error();
  }
  return baselines;
}

// The domain whose thresholds the JSON report lists.
std::size_t reported_domain(const Setting& setting, const ScanOutcome& outcome) {
  if (setting.selected_domain) return *setting.selected_domain;
  if (outcome.scanned_domains.size() == 1) return *outcome.scanned_domains.begin();
  return 0;
}

// The page's sources come from the disk, except for a standard-input buffer, which is not
// kept; the hot spots come from the history of the workspace's git repository, if any.
HtmlInputs html_inputs(const Args& args, const Setting& setting,
                       const std::vector<Located>& findings, const BaselineMap& baselines) {
  const Workspace& workspace = setting.workspace;
  SourceReader sources;
  if (!args.stdin) sources = disk_sources(workspace, args.baseline.has_value());
  return HtmlInputs{findings, args, workspace, baselines, read_churn(workspace.root), sources};
}

// What the judgement found, for the report.
struct Verdicts {
  const Judgement& judgement;
  const std::vector<UnusedMarker>& unused;
  std::size_t breach_count = 0;
};

std::error_code write_report(const Args& args, const Setting& setting, const ScanOutcome& outcome,
                             const BaselineMap& baselines, const Verdicts& verdicts,
                             const RunNotes& notes) {
  const std::vector<Located>& findings = outcome.findings;
  const Judgement& judgement = verdicts.judgement;
  const bool with_unused = reports_unused_markers(setting.workspace);
  switch (args.format) {
    case Format::json:
      return write_json_report(findings, verdicts.breach_count, args, setting.workspace, baselines,
                               reported_domain(setting, outcome), judgement.loose,
                               with_unused ? &verdicts.unused : nullptr);
    case Format::github: {
      std::vector<std::string> annotations = judgement.annotations;
      for (std::string& line : unused_marker_annotations(verdicts.unused)) {
        annotations.push_back(std::move(line));
      }
      return write_github_report(findings, args, setting.workspace, baselines, annotations);
    }
    case Format::sarif:
      return write_sarif_report(findings, args, setting.workspace, baselines,
                                SarifExtras{judgement.loose, verdicts.unused, notes});
    case Format::html:
      return write_html_report(html_inputs(args, setting, findings, baselines));
    case Format::text:
      break;
  }
  const bool color = use_color(args.color, is_terminal(STDOUT_FILENO), std::getenv("NO_COLOR"));
  return write_text_report(findings, args.all, args.baseline.has_value(), baselines,
                           setting.workspace, args.explain, color);
}

// Whether no scanned path covers the workspace root, so the run saw only part of it.
bool root_missed(const Setting& setting) {
  return !is_covered(setting.workspace.root, setting.resolved_paths);
}

RunResult judge_and_report(const Args& args, const Setting& setting, const Gathered& gathered,
                           std::size_t over_count, RunNotes& notes) {
  auto loaded = load_baselines(args, setting.workspace);
  if (!loaded) return loaded.error();
  const BaselineMap& baselines = *loaded;
  const std::vector<Located>& findings = gathered.outcome.findings;

  const Judgement judgement =
      judge_baselines(baselines, findings, setting.workspace, args, setting.resolved_paths);
  if (judgement.warning) {
    notes.notifications.push_back(Notification{Level::warning, *judgement.warning, {}, 0});
  }
  const std::size_t breach_count =
      breaches(findings, setting.workspace, baselines, args.baseline.has_value()).size();
  std::size_t strict_loose = 0;
  for (const ReportedLooseEntry& entry : judgement.loose) strict_loose += entry.strict ? 1 : 0;
  const std::vector<UnusedMarker> unused =
      unused_markers(findings, gathered.outcome.stray_markers, setting.workspace);
  if (args.format != Format::github) print_unused_markers(unused);
  std::size_t strict_unused = 0;
  for (const UnusedMarker& marker : unused) strict_unused += marker.strict ? 1 : 0;

  notes.report_started = true;
  const std::error_code written = write_report(args, setting, gathered.outcome, baselines,
                                               Verdicts{judgement, unused, breach_count}, notes);
  if (auto output = output_failure(written); !output) return output.error();

  const bool fails = print_summary(breach_count, over_count - breach_count, strict_loose,
                                   root_missed(setting), args.format, strict_unused);
  return static_cast<std::uint8_t>(fails ? 1 : 0);
}

WriteScope write_scope(const Args& args, const Setting& setting, const Gathered& gathered) {
  WriteScope scope;
  scope.domain = setting.selected_domain;
  scope.languages = args.lang;
  scope.buffer = gathered.buffer;
  if (!scope.buffer) scope.paths = setting.resolved_paths;
  return scope;
}

RunResult check(const Args& args, RunNotes& notes) {
  auto set = set_up(args, notes);
  if (!set) return set.error();
  const Setting& setting = *set;

  auto gathered = gather(args, setting, notes);
  if (!gathered) return gathered.error();
  const Gathered& found = *gathered;

  const std::vector<const Located*> over = over_list(found.outcome.findings, setting.workspace);
  if (args.write_baseline) {
    notes.report_started = true;  // its lines take the place of the report
    return write_baselines(over, setting.workspace, args.baseline,
                           write_scope(args, setting, found));
  }
  return judge_and_report(args, setting, found, over.size(), notes);
}

}  // namespace

RunResult run(Args args) {
  if (args.paths.empty()) args.paths.emplace_back(".");
  RunNotes notes;
  RunResult result = check(args, notes);
  // A SARIF reader gets a log even from a run that ended before its report.
  if (!result && args.format == Format::sarif && !notes.report_started) {
    (void)write_sarif_failure(notes, result.error().text());
  }
  return result;
}

}  // namespace marlox
