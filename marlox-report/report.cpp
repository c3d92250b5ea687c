/*
 * Holds what the report formats share: ReportFormat's default hooks, the list of formats with
 * lookup by name, and helpers that word increments and breach reasons and turn keys into paths.
 * sort_by_file and file_end work as a pair. The first orders findings by display path, then line.
 * The second finds where one file's group ends in that order.
 */
#include "marlox-report/report.h"

#include <algorithm>
#include <array>

#include "marlox-base/paths.h"
#include "marlox-base/quote.h"
#include "marlox-core/explain.h"
#include "marlox-report/azure_report.h"
#include "marlox-report/checkstyle_report.h"
#include "marlox-report/github_report.h"
#include "marlox-report/gitlab_report.h"
#include "marlox-report/html_report.h"
#include "marlox-report/json_report.h"
#include "marlox-report/junit_report.h"
#include "marlox-report/markdown_report.h"
#include "marlox-report/rdjsonl_report.h"
#include "marlox-report/sarif_report.h"
#include "marlox-report/sonar_report.h"
#include "marlox-report/text_report.h"

namespace marlox {

// By default a format has no failure report: it writes nothing and returns success.
std::error_code ReportFormat::write_failure(const RunNotes&, std::string_view, TextSink&) const {
  return {};
}

std::string ReportFormat::message_line(Level, const std::optional<MessagePlace>& place,
                                       std::string_view text) const {
  if (!place) return escape_controls(text);
  std::string line = place->file + ":" + std::to_string(place->line) + ":";
  if (place->column) line += std::to_string(*place->column) + ":";
  line += " ";
  line += text;
  return escape_controls(line);
}

std::string ReportFormat::warning_line(std::string_view text) const {
  return escape_controls(text);
}

// By default no summary notice is given.
std::string ReportFormat::summary_notice(std::size_t) const {
  return {};
}

std::span<const ReportFormat* const> report_formats() {
  // Holds the twelve formats; find_report_format returns the first whose name matches.
  static const std::array<const ReportFormat*, 12> kFormats = {
      &text_format(),    &json_format(),       &github_format(), &sarif_format(),
      &html_format(),    &markdown_format(),   &gitlab_format(), &sonar_format(),
      &rdjsonl_format(), &checkstyle_format(), &junit_format(),  &azure_format()};
  return kFormats;
}

const ReportFormat* find_report_format(std::string_view name) {
  const auto formats = report_formats();
  const auto found =
      std::find_if(formats.begin(), formats.end(),
                   [name](const ReportFormat* format) { return format->name() == name; });
  // An unknown name gives nullptr, which callers must check.
  return found == formats.end() ? nullptr : *found;
}

std::string increment_cause(const Increment& increment) {
  switch (increment.kind) {
    case IncrementKind::ElseIf:
      return "else if";
    case IncrementKind::Control:
      return "branching structure";
    case IncrementKind::LogicalSequence:
      // The increment's detail is placed before the word "sequence".
      return increment.detail + " sequence";
    case IncrementKind::JumpToLabel:
      return "jump to label";
    case IncrementKind::Recursion:
      // The detail passes through quote_controls before it is named as the callee.
      return "recursive call to " + quote_controls(increment.detail);
    default:
      // Every other kind falls back to increment_kind_name.
      return std::string(increment_kind_name(increment.kind));
  }
}

std::string increment_text(const Increment& increment) {
  // Increment 2 at nesting 1 gives "+2 <cause> (nesting 1)"; nesting 0 adds nothing.
  std::string text = "+" + std::to_string(increment.increment) + " " + increment_cause(increment);
  if (increment.nesting > 0) text += " (nesting " + std::to_string(increment.nesting) + ")";
  return text;
}

std::string extraction_text(const ExtractSuggestion& suggestion) {
  return "extract lines " + std::to_string(suggestion.start_line) + "-" +
         std::to_string(suggestion.end_line) + " (" + extraction_summary(suggestion) +
         "): this unit " + std::to_string(suggestion.score_after) + ", new function " +
         std::to_string(suggestion.extracted_score);
}

std::string breach_reason(const Judged& judged, const Judge& judge) {
  // Three cases: no recorded score gives the threshold. A score recorded at the revision gives "up
  // from 20 at <revision>", and a baselined one gives "above its baselined 20".
  if (!judged.recorded) return "over the threshold of " + std::to_string(judged.threshold);
  if (judged.from_revision) {
    return "up from " + std::to_string(*judged.recorded) + " at " + std::string(judge.revision);
  }
  return "above its baselined " + std::to_string(*judged.recorded);
}

std::string complexity_check(std::string_view language) {
  return "marlox-lint.cognitive-complexity." + std::string(language);
}

void sort_by_file(std::vector<const Located*>& listed) {
  // stable_sort keeps the incoming order of findings with equal file and line. Files compare as
  // whole strings, so "a.go" precedes "api/h.go".
  std::stable_sort(listed.begin(), listed.end(), [](const Located* a, const Located* b) {
    if (const int order = a->display.str().compare(b->display.str()); order != 0) return order < 0;
    return a->unit.line < b->unit.line;
  });
}

std::size_t file_end(const std::vector<const Located*>& listed, std::size_t begin) {
  // Requires listed to be sorted so each file's findings are contiguous. If begin is already at
  // the end, the loop never indexes listed and begin itself is returned.
  std::size_t end = begin;
  while (end < listed.size() && listed[end]->display == listed[begin]->display) ++end;
  return end;
}

std::string workspace_path(std::string_view key, std::size_t domain, const Workspace& workspace,
                           bool workspace_baseline) {
  // The key is returned as it stands under a workspace baseline or when the domain index is out of
  // range. Otherwise it is joined to the domain's root and passed to normalize_key with the
  // workspace root.
  if (workspace_baseline || domain >= workspace.domains.size()) return std::string(key);
  return normalize_key(workspace.domains[domain].root / std::filesystem::path(std::string(key)),
                       workspace.root);
}

std::string finding_path(const Located& finding, const Judge& judge) {
  return workspace_path(finding.key, finding.domain, judge.workspace, judge.workspace_baseline);
}

std::string marker_path(const UnusedMarker& marker, const Judge& judge) {
  return workspace_path(marker.key, marker.domain, judge.workspace, judge.workspace_baseline);
}

std::string baseline_path(const ReportedLooseEntry& entry, const Workspace& workspace) {
  // Loose entries name their baseline file, which goes through resolve and then normalize_key
  // against the workspace root.
  return normalize_key(resolve(entry.file), workspace.root);
}

std::string increment_lines(std::string_view path, const Located& finding) {
  std::string lines;
  // Writes one line per increment, e.g. "a.go:5:2: +1 if", each ending in a newline; a unit with
  // no increments gives an empty string.
  for (const Increment& increment : finding.unit.increments) {
    lines += std::string(path) + ":" + std::to_string(increment.line) + ":" +
             std::to_string(increment.column) + ": " + increment_text(increment) + "\n";
  }
  return lines;
}

}  // namespace marlox
