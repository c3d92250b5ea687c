#include "marlox-report/report.h"

#include <algorithm>
#include <array>

#include "marlox-base/paths.h"
#include "marlox-base/quote.h"
#include "marlox-core/explain.h"
#include "marlox-report/github_report.h"
#include "marlox-report/gitlab_report.h"
#include "marlox-report/html_report.h"
#include "marlox-report/json_report.h"
#include "marlox-report/markdown_report.h"
#include "marlox-report/rdjsonl_report.h"
#include "marlox-report/sarif_report.h"
#include "marlox-report/sonar_report.h"
#include "marlox-report/text_report.h"

namespace marlox {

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

std::string ReportFormat::summary_notice(std::size_t) const {
  return {};
}

std::span<const ReportFormat* const> report_formats() {
  static const std::array<const ReportFormat*, 9> kFormats = {
      &text_format(),     &json_format(),   &github_format(), &sarif_format(),  &html_format(),
      &markdown_format(), &gitlab_format(), &sonar_format(),  &rdjsonl_format()};
  return kFormats;
}

const ReportFormat* find_report_format(std::string_view name) {
  const auto formats = report_formats();
  const auto found =
      std::find_if(formats.begin(), formats.end(),
                   [name](const ReportFormat* format) { return format->name() == name; });
  return found == formats.end() ? nullptr : *found;
}

std::string increment_cause(const Increment& increment) {
  switch (increment.kind) {
    case IncrementKind::ElseIf:
      return "else if";
    case IncrementKind::Control:
      return "branching structure";
    case IncrementKind::LogicalSequence:
      return increment.detail + " sequence";
    case IncrementKind::JumpToLabel:
      return "jump to label";
    case IncrementKind::Recursion:
      return "recursive call to " + quote_controls(increment.detail);
    default:
      return std::string(increment_kind_name(increment.kind));
  }
}

std::string increment_text(const Increment& increment) {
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
  if (!judged.recorded) return "over the threshold of " + std::to_string(judged.threshold);
  if (judged.from_revision) {
    return "up from " + std::to_string(*judged.recorded) + " at " + std::string(judge.revision);
  }
  return "above its baselined " + std::to_string(*judged.recorded);
}

std::string workspace_path(std::string_view key, std::size_t domain, const Workspace& workspace,
                           bool workspace_baseline) {
  if (workspace_baseline || domain >= workspace.domains.size()) return std::string(key);
  return normalize_key(workspace.domains[domain].root / std::filesystem::path(std::string(key)),
                       workspace.root);
}

}  // namespace marlox
