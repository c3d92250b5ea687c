#include "marlox-lint/run_gather.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "marlox-base/paths.h"
#include "marlox-core/suppression.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/git_repository.h"
#include "marlox-engine/verdict.h"
#include "marlox-lint/output.h"
#include "marlox-lint/run_cache.h"
#include "marlox-lint/run_output.h"
#include "marlox-lint/terminal.h"
#include "marlox-report/annotation.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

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

// What `git commit` would record of the workspace's repository, for --staged.
Result<StagedContent> read_staged(const Workspace& workspace) {
  auto repository = find_repository(workspace.root, "--staged");
  if (!repository) return repository.error();
  auto staged = staged_files(*repository);
  if (!staged) return staged.error();
  StagedContent content;
  for (const std::string& path : staged->paths) {
    content.files.insert((repository->root / path).native());
  }
  for (auto& [path, text] : staged->differing) {
    content.differing.emplace((repository->root / path).native(), std::move(text));
  }
  return content;
}

// Ends the cache's use: what is left is written, and its warnings follow the others.
void finish_cache(std::optional<RunCache>& cache, std::vector<std::string>& warnings) {
  if (!cache) return;
  for (std::string& warning : cache->store->finish()) warnings.push_back(std::move(warning));
  cache.reset();
}

// The scan walks the paths as typed, so findings are shown the way the user named their
// files (relative paths stay relative); standard input keeps its typed name too. With
// --new-from-rev the cache stays open for the scores at the revision, in `cache`.
Result<Gathered> scan_or_read_stdin(const Args& args, const Setting& setting,
                                    std::optional<RunCache>& cache, RunNotes& notes) {
  const Workspace& workspace = setting.workspace;
  // The page annotates the source of every unit it lists with the unit's increments.
  const bool explain = args.explain || needs_of(args).explanations;
  Scanner scanner(args.jobs, explain);
  if (args.stdin) {
    auto scanned = scan_stdin(args, workspace, scanner.parsers(), explain);
    if (!scanned) return scanned.error();
    StdinScan& buffer = *scanned;
    return Gathered{std::move(buffer.outcome), std::move(buffer.buffer), std::nullopt};
  }
  std::optional<std::vector<std::string>> languages;
  if (!args.lang.empty()) languages = args.lang;
  ScanProgress progress;
  std::optional<ProgressLine> progress_line;
  if (is_terminal(STDERR_FILENO)) {
    scanner.report_progress(&progress);
    progress_line.emplace(progress, STDERR_FILENO);
  }
  std::optional<StagedContent> staged;
  if (args.staged) {
    auto read = read_staged(workspace);
    if (!read) return read.error();
    staged = std::move(*read);
    scanner.use_staged(&*staged);
  }
  std::vector<std::string> cache_warnings;
  cache = open_cache(args, cache_warnings);
  if (cache) scanner.use_cache(&cache->scan);
  ScanOutcome outcome = scanner.scan(args.paths, workspace, languages);
  // The cache's own warnings follow those of the files.
  if (!args.new_from_rev) finish_cache(cache, cache_warnings);
  for (std::string& warning : cache_warnings) outcome.warnings.emplace_back(std::move(warning));
  progress_line.reset();  // erased before anything else is printed
  print_undeclared_config_warnings(args, setting, outcome, notes);
  return Gathered{std::move(outcome), std::nullopt, std::nullopt};
}

// Code the parser could not read is told at its place, with its column, as the format shows
// messages, and becomes a notification with its location in the SARIF log. Keys are still
// relative to their domains here.
void print_parse_warning(const Args& args, const LocatedParseWarning& located,
                         const Workspace& workspace, RunNotes& notes) {
  const ParseWarning& warning = located.warning;
  const std::string message = parse_warning_message(warning);
  const MessagePlace place{located.display.str(), warning.line, warning.column};
  write_stderr(args.format->message_line(Level::warning, place, message) + "\n");
  notes.notifications.push_back(
      Notification{Level::warning, message,
                   workspace_path(located.key, located.domain, workspace, false), warning.line});
}

// Other warnings of the scan name their file in their text; the format escapes them, so
// that no line of theirs can be read as a command of a CI runner.
void print_scan_messages(const Args& args, const ScanOutcome& outcome, const Workspace& workspace,
                         RunNotes& notes) {
  for (const ScanWarning& scan_warning : outcome.warnings) {
    if (const auto* located = std::get_if<LocatedParseWarning>(&scan_warning)) {
      print_parse_warning(args, *located, workspace, notes);
      continue;
    }
    const auto& warning = std::get<std::string>(scan_warning);
    write_stderr(args.format->warning_line(warning) + "\n");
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
// The records of one file go on sharing one key.
void key_from_workspace_root(ScanOutcome& outcome, const Workspace& workspace) {
  std::map<std::pair<std::size_t, std::string>, SharedText> rekeyed;
  const auto rekey = [&](SharedText& key, std::size_t domain) {
    auto [at, added] = rekeyed.try_emplace({domain, key.str()});
    if (added) {
      at->second = normalize_key(workspace.domains[domain].root / key.str(), workspace.root);
    }
    key = at->second;
  };
  for (Located& finding : outcome.findings) rekey(finding.key, finding.domain);
  for (LocatedMarker& marker : outcome.stray_markers) rekey(marker.key, marker.domain);
}

void warn_missing_reasons(const Args& args, const std::vector<Located>& findings,
                          const Workspace& workspace, RunNotes& notes) {
  for (const Located& finding : findings) {
    if (finding.unit.suppression.state != SuppressionState::MarkedWithoutReason) continue;
    if (!is_over(finding, workspace)) continue;
    const std::string marker(kSuppressionMarker);
    std::string message = "`" + marker;
    message += "` needs a reason, e.g. `// ";
    message += marker;
    message += ": why this has to stay complex` \u2014 ignoring it and reporting ";
    message += qualified_name(finding.unit);
    const MessagePlace place{finding.display.str(), finding.unit.line, std::nullopt};
    write_stderr(args.format->message_line(Level::warning, place, message) + "\n");
    notes.notifications.push_back(Notification{
        Level::warning, message,
        workspace_path(finding.key, finding.domain, workspace, args.baseline.has_value()),
        finding.unit.line});
  }
}

}  // namespace

// The units' scores at the revision of --new-from-rev, read through the scan's cache; the
// cache is finished then, its warnings told.
Result<Since> read_since(const Args& args, const Setting& setting, const ScanOutcome& outcome,
                         std::optional<RunCache>& cache, RunNotes& notes) {
  SinceRequest request;
  request.revision = *args.new_from_rev;
  request.staged = args.staged;
  request.buffer = args.stdin;
  request.workspace_baseline = args.baseline.has_value();
  request.explain = args.explain || needs_of(args).explanations;
  request.cache = cache ? &cache->scan : nullptr;
  request.jobs = args.jobs;
  request.resolved_paths = setting.resolved_paths;
  if (!args.lang.empty()) request.languages = args.lang;
  Result<Since> since = scores_since(request, outcome.findings, setting.workspace);
  std::vector<std::string> cache_warnings;
  finish_cache(cache, cache_warnings);
  for (const std::string& warning : cache_warnings) {
    write_stderr(args.format->warning_line(warning) + "\n");
    notes.notifications.push_back(Notification{Level::warning, warning, std::nullopt, 0});
  }
  return since;
}

Result<Gathered> gather(const Args& args, const Setting& setting, RunNotes& notes) {
  std::optional<RunCache> cache;
  auto gathered = scan_or_read_stdin(args, setting, cache, notes);
  if (!gathered) return gathered.error();
  Gathered& result = *gathered;
  print_scan_messages(args, result.outcome, setting.workspace, notes);
  if (setting.selected_domain) keep_domain(result.outcome, *setting.selected_domain);
  if (auto complete = refuse_incomplete_scan(args, result.outcome); !complete) {
    return complete.error();
  }
  if (args.baseline) key_from_workspace_root(result.outcome, setting.workspace);
  warn_missing_reasons(args, result.outcome.findings, setting.workspace, notes);
  if (args.new_from_rev) {
    auto since = read_since(args, setting, result.outcome, cache, notes);
    if (!since) return since.error();
    result.since = std::move(*since);
  }
  return std::move(result);
}

}  // namespace marlox
