#include <string>

#include "marlox-core/collect.h"
#include "marlox-core/suppression.h"
#include "marlox-lint/text_report.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"

namespace marlox::lsp {

namespace {

enum Severity : int { kError = 1, kWarning = 2, kInformation = 3 };

// The same warning a run prints about a marker without a reason.
std::string missing_reason_message(const Unit& unit) {
  const std::string marker(kSuppressionMarker);
  return "`" + marker + "` needs a reason, e.g. `// " + marker +
         ": why this has to stay complex` \u2014 ignoring it and reporting " + qualified_name(unit);
}

Json diagnostic(const Range& range, int severity, const std::string& message) {
  return Json{
      {"range", to_json(range)}, {"severity", severity}, {"source", kSource}, {"message", message}};
}

// Each increment of the unit, at the place that caused it.
Json related(const Document& document, const Unit& unit, Encoding encoding) {
  Json list = Json::array();
  for (const Increment& increment : unit.increments) {
    std::string message =
        "+" + std::to_string(increment.increment) + " " + increment_cause(increment);
    if (increment.nesting > 0) message += " (nesting " + std::to_string(increment.nesting) + ")";
    const ByteSpan span = token_span(document, increment.line, increment.column);
    list.push_back(
        Json{{"location",
              {{"uri", document.uri()}, {"range", to_json(to_range(document, span, encoding))}}},
             {"message", message}});
  }
  return list;
}

// A message about the document as a whole, shown on its first line.
Json document_note(int severity, const std::string& message) {
  return diagnostic(Range{}, severity, message);
}

}  // namespace

std::string diagnostic_message(const JudgedUnit& unit) {
  std::string message = "cognitive complexity " + std::to_string(unit.finding.unit.score) +
                        " is over the threshold " + std::to_string(unit.threshold);
  if (unit.verdict == Verdict::Accepted) {
    message += ", accepted by the baseline (" + std::to_string(*unit.recorded) + ")";
  } else if (unit.verdict == Verdict::Worsened) {
    message += " and above its baseline score " + std::to_string(*unit.recorded);
  }
  return message;
}

Json diagnostics(const Document& document, const Analysis& analysis, Encoding encoding) {
  Json list = Json::array();
  for (const std::string& error : analysis.errors) list.push_back(document_note(kError, error));
  // Warnings about the document and the places where its text does not parse are
  // information: they do not fail a run.
  for (const std::string& warning : analysis.warnings) {
    list.push_back(document_note(kInformation, warning));
  }
  for (const PlacedNote& note : analysis.parse_errors) {
    const ByteSpan span = token_span(document, note.line, note.column);
    list.push_back(diagnostic(to_range(document, span, encoding), kInformation, note.message));
  }
  for (const JudgedUnit& judged : analysis.units) {
    if (judged.verdict == Verdict::Under || judged.verdict == Verdict::Suppressed) continue;
    const Unit& unit = judged.finding.unit;
    const Range range = to_range(document, name_span(document, unit), encoding);
    if (unit.suppression.state == SuppressionState::MarkedWithoutReason) {
      list.push_back(diagnostic(range, kWarning, missing_reason_message(unit)));
    }
    const int severity = judged.verdict == Verdict::Accepted ? kInformation : kError;
    Json item = diagnostic(range, severity, diagnostic_message(judged));
    item["code"] = "complexity";
    item["data"] = Json{{"unit", qualified_name(unit)}};
    if (!unit.increments.empty()) item["relatedInformation"] = related(document, unit, encoding);
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace marlox::lsp
