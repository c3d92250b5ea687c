#include <string>

#include "marlox-core/collect.h"
#include "marlox-core/suppression.h"
#include "marlox-lint/text_report.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/json_text.h"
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

void write_position(JsonText& out, Position position) {
  out.open_object().key("character").number(position.character);
  out.key("line").number(position.line).close_object();
}

void write_range(JsonText& out, const Range& range) {
  out.open_object().key("end");
  write_position(out, range.end);
  out.key("start");
  write_position(out, range.start);
  out.close_object();
}

// One diagnostic; its members in the order of the protocol's other messages (by name).
struct Diagnostic {
  Range range;
  int severity = kInformation;
  std::string_view message;
  std::string_view code;
  const JudgedUnit* unit = nullptr;  // for a unit's complexity: its data and increments
};

// Each increment of the unit, at the place that caused it; `uri` is already a JSON string.
void write_related(JsonText& out, const Document& document, const Unit& unit, std::string_view uri,
                   Encoding encoding) {
  out.key("relatedInformation").open_array();
  for (const Increment& increment : unit.increments) {
    std::string message =
        "+" + std::to_string(increment.increment) + " " + increment_cause(increment);
    if (increment.nesting > 0) message += " (nesting " + std::to_string(increment.nesting) + ")";
    const ByteSpan span = token_span(document, increment.line, increment.column);
    out.open_object().key("location").open_object().key("range");
    write_range(out, to_range(document, span, encoding));
    out.key("uri").raw(uri).close_object();
    out.key("message").string(message).close_object();
  }
  out.close_array();
}

void write_diagnostic(JsonText& out, const Diagnostic& diagnostic, const Document& document,
                      std::string_view uri, Encoding encoding) {
  out.open_object();
  if (!diagnostic.code.empty()) out.key("code").string(diagnostic.code);
  if (diagnostic.unit) {
    out.key("data").open_object().key("unit");
    out.string(qualified_name(diagnostic.unit->finding.unit)).close_object();
  }
  out.key("message").string(diagnostic.message);
  out.key("range");
  write_range(out, diagnostic.range);
  if (diagnostic.unit && !diagnostic.unit->finding.unit.increments.empty()) {
    write_related(out, document, diagnostic.unit->finding.unit, uri, encoding);
  }
  out.key("severity").number(diagnostic.severity);
  out.key("source").string(kSource);
  out.close_object();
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

std::string diagnostics(const Document& document, const Analysis& analysis, Encoding encoding) {
  std::string uri;
  append_json_string(uri, document.uri());
  JsonText out;
  out.open_array();
  const auto write = [&](const Range& range, int severity, std::string_view message,
                         std::string_view code = {}, const JudgedUnit* unit = nullptr) {
    write_diagnostic(out, Diagnostic{range, severity, message, code, unit}, document, uri,
                     encoding);
  };
  for (const std::string& error : analysis.errors) write(Range{}, kError, error);
  // Warnings about the document and the places where its text does not parse are
  // information: they do not fail a run. Messages about the document as a whole stand on
  // its first line.
  for (const std::string& warning : analysis.warnings) write(Range{}, kInformation, warning);
  for (const PlacedNote& note : analysis.parse_errors) {
    const ByteSpan span = token_span(document, note.line, note.column);
    write(to_range(document, span, encoding), kInformation, note.message);
  }
  for (const JudgedUnit& judged : analysis.units) {
    if (judged.verdict == Verdict::Under || judged.verdict == Verdict::Suppressed) continue;
    const Unit& unit = judged.finding.unit;
    const Range range = to_range(document, name_span(document, unit), encoding);
    if (unit.suppression.state == SuppressionState::MarkedWithoutReason) {
      write(range, kWarning, missing_reason_message(unit));
    }
    const int severity = judged.verdict == Verdict::Accepted ? kInformation : kError;
    const std::string message = diagnostic_message(judged);
    write(range, severity, message, "complexity", &judged);
  }
  for (const UnusedNote& note : analysis.unused_markers) {
    const ByteSpan span = note.unit ? name_span(document, analysis.units[*note.unit].finding.unit)
                                    : line_span(document, note.line);
    write(to_range(document, span, encoding), note.strict ? kError : kWarning, note.message,
          "unused-marker");
  }
  out.close_array();
  return out.take();
}

}  // namespace marlox::lsp
