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
#include "marlox-engine/git_churn.h"
#include "marlox-engine/loose.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/unused.h"
#include "marlox-engine/verdict.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/output.h"
#include "marlox-lint/run_baseline.h"
#include "marlox-lint/run_gather.h"
#include "marlox-lint/run_output.h"
#include "marlox-lint/run_setup.h"
#include "marlox-lint/run_summary.h"
#include "marlox-lint/terminal.h"
#include "marlox-report/html_report.h"
#include "marlox-report/report.h"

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

// Whether no scanned path covers the workspace root, so the run saw only part of it.
bool root_missed(const Setting& setting) {
  return !is_covered(setting.workspace.root, setting.resolved_paths);
}

// A run that saw part of a domain only judges no baseline.
bool is_partial(const Args& args) {
  return args.stdin || args.domain || !args.lang.empty();
}

// Finds the loose entries of every baseline the run can judge, telling them on standard
// error where the report does not carry them.
std::vector<ReportedLooseEntry> judge_baselines(const Args& args, const Setting& setting,
                                                const BaselineMap& baselines,
                                                const std::vector<Located>& findings,
                                                RunNotes& notes) {
  LooseJudgement judgement =
      judge_loose(baselines, findings, setting.workspace,
                  LooseScope{args.baseline, is_partial(args), setting.resolved_paths});
  if (!args.format->carries_baseline_messages()) {
    for (const ReportedLooseEntry& entry : judgement.loose) write_message(loose_entry_text(entry));
  }
  if (args.strict_baseline && judgement.not_judged > 0) {
    const std::string warning = "--strict-baseline: " + std::to_string(judgement.not_judged) +
                                " baseline(s) not judged; only a scan of a whole domain, without "
                                "--stdin, --domain or --lang, judges its baseline";
    print_message(*args.format, Level::warning, warning);
    notes.notifications.push_back(Notification{Level::warning, warning, {}, 0});
  }
  return std::move(judgement.loose);
}

// The markers that suppress nothing, told on standard error where the report does not
// carry them.
std::vector<UnusedMarker> find_unused_markers(const Args& args, const ScanOutcome& outcome,
                                              const Workspace& workspace) {
  std::vector<UnusedMarker> unused =
      unused_markers(outcome.findings, outcome.stray_markers, workspace);
  if (!args.format->carries_baseline_messages()) {
    for (const UnusedMarker& marker : unused) {
      write_message(marker.display + ":" + std::to_string(marker.line) + ": " +
                    unused_marker_text(marker));
    }
  }
  return unused;
}

// The options every report gets from the command line; colour as its destination takes it.
ReportOptions report_options(const Args& args, bool to_terminal) {
  ReportOptions options;
  options.all = args.all;
  options.explain = args.explain;
  options.color = use_color(args.color, to_terminal, std::getenv("NO_COLOR"));
  std::error_code ignored;
  options.links_from = std::filesystem::current_path(ignored);
  return options;
}

// The files' sources come from the disk, except for a standard-input buffer, which is not
// kept; their history from the workspace's git repository, if any.
void gather_for_report(const Args& args, const Setting& setting, RunResults& results) {
  const ReportNeeds needs = needs_of(args);
  if (needs.sources && !args.stdin) {
    results.read_source = disk_sources(setting.workspace, args.baseline.has_value());
  }
  if (needs.history) results.churn = read_churn(setting.workspace.root);
}

RunResult judge_and_report(const Args& args, const Setting& setting, const Gathered& gathered,
                           std::size_t over_count, OutputFiles& outputs, RunNotes& notes) {
  auto loaded = load_baselines(args, setting.workspace);
  if (!loaded) return loaded.error();
  const BaselineMap& baselines = *loaded;
  const std::vector<Located>& findings = gathered.outcome.findings;
  const std::optional<Since>& since = gathered.since;
  const Judge judge{setting.workspace, baselines, args.baseline.has_value(),
                    since ? &since->scores : nullptr,
                    since ? std::string_view(since->revision) : std::string_view()};

  const std::vector<ReportedLooseEntry> loose =
      judge_baselines(args, setting, baselines, findings, notes);
  const std::vector<UnusedMarker> unused =
      find_unused_markers(args, gathered.outcome, setting.workspace);
  Tally tally;
  tally.breaches = breaches(findings, judge).size();
  tally.accepted = over_count - tally.breaches;
  for (const ReportedLooseEntry& entry : loose) tally.strict_loose += entry.strict ? 1 : 0;
  for (const UnusedMarker& marker : unused) tally.strict_unused += marker.strict ? 1 : 0;
  tally.root_missed = root_missed(setting);
  tally.revision = judge.revision;

  notes.report_started = true;
  RunResults results{findings,       judge,
                     loose,          reports_unused_markers(setting.workspace) ? &unused : nullptr,
                     tally.breaches, reported_domain(setting, gathered.outcome),
                     notes,          {},
                     std::nullopt};
  gather_for_report(args, setting, results);
  {
    StdoutSink out;
    const std::error_code written =
        args.format->write(results, report_options(args, is_terminal(STDOUT_FILENO)), out);
    if (auto output = output_failure(written); !output) return output.error();
  }
  if (auto written = outputs.write(results, report_options(args, false)); !written) {
    return written.error();
  }
  return static_cast<std::uint8_t>(print_summary(tally, *args.format) ? 1 : 0);
}

WriteScope write_scope(const Args& args, const Setting& setting, const Gathered& gathered) {
  WriteScope scope;
  scope.domain = setting.selected_domain;
  scope.languages = args.lang;
  scope.buffer = gathered.buffer;
  if (!scope.buffer) scope.paths = setting.resolved_paths;
  return scope;
}

RunResult check(const Args& args, OutputFiles& outputs, RunNotes& notes) {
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
  return judge_and_report(args, setting, found, over.size(), outputs, notes);
}

}  // namespace

RunResult run(Args args) {
  if (args.paths.empty()) args.paths.emplace_back(".");
  RunNotes notes;
  auto outputs = OutputFiles::open(args.outputs);
  RunResult result = outputs ? check(args, *outputs, notes) : RunResult(outputs.error());
  // A reader of a format that has a report of a failed run (SARIF) gets one, on standard
  // output and in the files of --output alike.
  if (!result && !notes.report_started) {
    StdoutSink out;
    (void)args.format->write_failure(notes, result.error().text(), out);
    if (outputs) outputs->write_failure(notes, result.error().text());
  }
  return result;
}

}  // namespace marlox
