#include "marlox-lint/run.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "marlox-core/suppression.h"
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
#include "marlox-lint/run_output.h"
#include "marlox-lint/run_stdin.h"
#include "marlox-lint/sarif_report.h"
#include "marlox-lint/terminal.h"
#include "marlox-lint/text_report.h"
#include "marlox-lint/unused_markers.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

using RunResult = Result<std::uint8_t>;

// The discovered workspace with the command line applied to it.
struct Setting {
  Workspace workspace;
  std::optional<std::size_t> selected_domain;  // --domain
  std::vector<fs::path> resolved_paths;
};

// The findings of the scan or of standard input, ready for judging.
struct Gathered {
  ScanOutcome outcome;
  std::optional<StdinBuffer> buffer;
};

// Prints a message about the run, and keeps it for the invocation of a SARIF log.
void tell(const Args& args, RunNotes& notes, Level level, const std::string& text) {
  print_message(args.format, level, text);
  notes.notifications.push_back(Notification{level, text, std::nullopt, 0});
}

// ---- Setting up ----

// A --config that names nothing would leave the run without the configuration the user
// asked for.
Result<void> check_config_path(const fs::path& config) {
  std::error_code error;
  const fs::file_status status = fs::status(config, error);
  if (fs::exists(status)) return {};
  const std::string named = "--config: `" + path_text(config) + "`";
  if (!error || error == std::errc::no_such_file_or_directory ||
      error == std::errc::not_a_directory) {
    return Error{ErrorKind::Usage, {}, {}, {}, named + " does not exist"};
  }
  return Error{ErrorKind::Read, {}, {}, {}, named + ": " + os_error_text(error)};
}

Result<Workspace> discover_workspace(const Args& args,
                                     const std::vector<std::string_view>& language_ids) {
  if (args.config) {
    if (auto checked = check_config_path(*args.config); !checked) return checked.error();
  }
  const fs::path start = args.config          ? *args.config
                         : args.paths.empty() ? fs::path(".")
                                              : args.paths.front();
  return discover(resolve(start), language_ids);
}

// An overall --over value replaces every configured threshold; per-language values then
// replace single entries. The flags only ever switch their settings in one direction.
Result<void> apply_command_line(const Args& args, Workspace& workspace) {
  auto parsed = parse_over(args);
  if (!parsed) return parsed.error();
  const OverThresholds& over = *parsed;
  for (Domain& domain : workspace.domains) {
    if (over.overall) {
      domain.threshold = *over.overall;
      domain.thresholds.clear();
    }
    for (const auto& [language, threshold] : over.languages)
      domain.thresholds[language] = threshold;
    if (args.no_toplevel) domain.toplevel = false;
    if (args.strict_baseline) domain.strict_baseline = true;
    if (args.report_unused_markers) domain.report_unused_markers = true;
    if (args.no_parse_warnings) domain.parse_warnings = false;
  }
  return {};
}

Result<std::optional<std::size_t>> select_domain(const Args& args, const Workspace& workspace) {
  if (!args.domain) return std::optional<std::size_t>();
  for (std::size_t index = 0; index < workspace.domains.size(); ++index) {
    if (workspace.domains[index].name == *args.domain) return std::optional<std::size_t>(index);
  }
  return Error{ErrorKind::Usage, {}, {}, {}, "no domain named `" + *args.domain + "`"};
}

void print_workspace_warnings(const Args& args, const Workspace& workspace, RunNotes& notes) {
  for (const std::string& warning : workspace.warnings) {
    tell(args, notes, Level::warning, warning);
  }
}

Result<Setting> set_up(const Args& args, RunNotes& notes) {
  const std::vector<std::string_view> ids = language_ids();
  if (auto checked = check_languages(args, ids); !checked) return checked.error();
  auto discovered = discover_workspace(args, ids);
  if (!discovered) return discovered.error();
  Setting setting{std::move(discovered).value(), std::nullopt, {}};
  notes.root = setting.workspace.root;
  if (auto applied = apply_command_line(args, setting.workspace); !applied) return applied.error();
  auto selected = select_domain(args, setting.workspace);
  if (!selected) return selected.error();
  setting.selected_domain = *selected;
  for (const fs::path& path : args.paths) setting.resolved_paths.push_back(resolve(path));
  print_workspace_warnings(args, setting.workspace, notes);
  return setting;
}

// ---- Gathering findings ----

// The configuration files that no domain declares, found on the scan's own walk. Nothing
// is printed between discovery and the scan, so these still follow the workspace warnings
// directly.
void print_undeclared_config_warnings(const Args& args, const Setting& setting,
                                      const ScanOutcome& outcome, RunNotes& notes) {
  for (const std::string& warning : setting.workspace.undeclared_config_warnings(
           setting.resolved_paths, outcome.config_directories)) {
    tell(args, notes, Level::warning, warning);
  }
}

// The scan walks the paths as typed, so findings are shown the way the user named their
// files (relative paths stay relative); standard input keeps its typed name too.
Result<Gathered> scan_or_read_stdin(const Args& args, const Setting& setting, RunNotes& notes) {
  const Workspace& workspace = setting.workspace;
  // The page annotates the source of every unit it lists with the unit's increments.
  Scanner scanner(args.jobs, args.explain || args.format == Format::html);
  if (args.stdin) {
    auto scanned = scan_stdin(args, workspace, scanner.parsers());
    if (!scanned) return scanned.error();
    StdinScan& buffer = *scanned;
    return Gathered{std::move(buffer.outcome), std::move(buffer.buffer)};
  }
  std::optional<std::vector<std::string>> languages;
  if (!args.lang.empty()) languages = args.lang;
  ScanProgress progress;
  std::optional<ProgressLine> progress_line;
  if (is_terminal(STDERR_FILENO)) {
    scanner.report_progress(&progress);
    progress_line.emplace(progress, STDERR_FILENO);
  }
  ScanOutcome outcome = scanner.scan(args.paths, workspace, languages);
  progress_line.reset();  // erased before anything else is printed
  print_undeclared_config_warnings(args, setting, outcome, notes);
  return Gathered{std::move(outcome), std::nullopt};
}

// Code the parser could not read is told at its place: an annotation with its column in
// github format, a notification with its location in the SARIF log. Keys are still
// relative to their domains here.
void print_parse_warning(const Args& args, const LocatedParseWarning& located,
                         const Workspace& workspace, RunNotes& notes) {
  const ParseWarning& warning = located.warning;
  const std::string message = parse_warning_message(warning);
  if (args.format == Format::github) {
    write_stderr(annotate(Level::warning, located.display, warning.line, message, warning.column) +
                 "\n");
  } else {
    write_message(warning_text(located));
  }
  notes.notifications.push_back(
      Notification{Level::warning, message,
                   workspace_path(located.key, located.domain, workspace, false), warning.line});
}

// Other warnings of the scan are plain lines; in github format they are escaped as data so
// that no line of theirs can be read as a workflow command.
void print_scan_messages(const Args& args, const ScanOutcome& outcome, const Workspace& workspace,
                         RunNotes& notes) {
  for (const ScanWarning& scan_warning : outcome.warnings) {
    if (const auto* located = std::get_if<LocatedParseWarning>(&scan_warning)) {
      print_parse_warning(args, *located, workspace, notes);
      continue;
    }
    const std::string& warning = std::get<std::string>(scan_warning);
    if (args.format == Format::github) {
      write_stderr(escape_data(warning) + "\n");
    } else {
      write_message(warning);
    }
    notes.notifications.push_back(Notification{Level::warning, warning, std::nullopt, 0});
  }
  for (const std::string& error : outcome.errors) {
    tell(args, notes, Level::error, error);
  }
}

void keep_domain(ScanOutcome& outcome, std::size_t domain) {
  std::erase_if(outcome.findings,
                [domain](const Located& finding) { return finding.domain != domain; });
  std::erase_if(outcome.stray_markers,
                [domain](const LocatedMarker& marker) { return marker.domain != domain; });
}

Result<void> refuse_incomplete_scan(const Args& args, const ScanOutcome& outcome) {
  if (outcome.unreadable != 0) {
    return Error{ErrorKind::Scan,
                 {},
                 {},
                 {},
                 std::to_string(outcome.unreadable) +
                     " path(s) could not be read; refusing to report a clean run"};
  }
  if (outcome.scanned == 0 && !args.allow_no_files) {
    std::string paths;
    for (const fs::path& path : args.paths) {
      if (!paths.empty()) paths += ", ";
      paths += path_text(path);
    }
    return Error{ErrorKind::Scan, {}, {}, {}, "no supported files found under " + paths};
  }
  return {};
}

// One workspace baseline keys every file from the workspace root.
void key_from_workspace_root(ScanOutcome& outcome, const Workspace& workspace) {
  for (Located& finding : outcome.findings) {
    const fs::path& domain_root = workspace.domains[finding.domain].root;
    finding.key = normalize_key(domain_root / finding.key, workspace.root);
  }
  for (LocatedMarker& marker : outcome.stray_markers) {
    const fs::path& domain_root = workspace.domains[marker.domain].root;
    marker.key = normalize_key(domain_root / marker.key, workspace.root);
  }
}

void warn_missing_reasons(const Args& args, const std::vector<Located>& findings,
                          const Workspace& workspace, RunNotes& notes) {
  for (const Located& finding : findings) {
    if (finding.unit.suppression.state != SuppressionState::MarkedWithoutReason) continue;
    if (!is_over(finding, workspace)) continue;
    const std::string marker(kSuppressionMarker);
    const std::string message =
        "`" + marker + "` needs a reason, e.g. `// " + marker +
        ": why this has to stay complex` \u2014 ignoring it and reporting " +
        qualified_name(finding.unit);
    if (args.format == Format::github) {
      write_stderr(annotate(Level::warning, finding.display, finding.unit.line, message) + "\n");
    } else {
      write_message(finding.display + ":" + std::to_string(finding.unit.line) + ": " + message);
    }
    notes.notifications.push_back(Notification{
        Level::warning, message,
        workspace_path(finding.key, finding.domain, workspace, args.baseline.has_value()),
        finding.unit.line});
  }
}

Result<Gathered> gather(const Args& args, const Setting& setting, RunNotes& notes) {
  auto gathered = scan_or_read_stdin(args, setting, notes);
  if (!gathered) return gathered.error();
  Gathered& result = *gathered;
  print_scan_messages(args, result.outcome, setting.workspace, notes);
  if (setting.selected_domain) keep_domain(result.outcome, *setting.selected_domain);
  if (auto complete = refuse_incomplete_scan(args, result.outcome); !complete) {
    return complete.error();
  }
  if (args.baseline) key_from_workspace_root(result.outcome, setting.workspace);
  warn_missing_reasons(args, result.outcome.findings, setting.workspace, notes);
  return std::move(result);
}

// ---- Judging and reporting ----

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
