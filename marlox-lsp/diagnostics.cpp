/*
 * Writes the diagnostics array for one analysis of a document straight into a JsonWriter. Errors
 * come first, then document warnings and parse failures as information, then each unit judged
 * neither under nor suppressed, then unused markers. A unit with a marker that has no reason gets
 * that warning just before its complexity diagnostic. Messages with no place take an empty Range,
 * the document's start, and placed ones convert token, name or line spans into the client's
 * encoding. Complexity diagnostics carry the unit's qualified name in `data` and its increments as
 * related information.
 */
#include <string>

#include "marlox-base/json_writer.h"
#include "marlox-core/collect.h"
#include "marlox-core/suppression.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"
#include "marlox-report/text_report.h"

namespace marlox::lsp {

namespace {

// The protocol's DiagnosticSeverity numbers. Hints (4) are never written.
enum Severity : int { kError = 1, kWarning = 2, kInformation = 3 };

// The same warning a run prints about a marker without a reason.
std::string missing_reason_message(const Unit& unit) {
  const std::string marker(kSuppressionMarker);
  return "`" + marker + "` needs a reason, e.g. `// " + marker +
         ": why this has to stay complex` \u2014 ignoring it and reporting " + qualified_name(unit);
}

// Members are written in name order, character before line, and end before start in write_range.
void write_position(JsonWriter& out, std::string_view key, Position position) {
  out.open_object(key);
  out.signed_member("character", position.character);
  out.signed_member("line", position.line);
  out.close();
}

void write_range(JsonWriter& out, const Range& range) {
  out.open_object("range");
  write_position(out, "end", range.end);
  write_position(out, "start", range.start);
  out.close();
}

// One diagnostic; its members in the order of the protocol's other messages (by name).
struct Diagnostic {
  Range range;
  int severity = kInformation;
  std::string_view message;
  std::string_view code;
  const JudgedUnit* unit = nullptr;  // for a unit's complexity: its data and increments
};

// Each increment of the unit, at the place that caused it.
void write_related(JsonWriter& out, const Document& document, const Unit& unit, Encoding encoding) {
  out.open_array("relatedInformation");
  for (const Increment& increment : unit.increments) {
    const ByteSpan span = token_span(document, increment.line, increment.column);
    out.open_object();
    out.open_object("location");
    write_range(out, to_range(document, span, encoding));
    out.text_member("uri", document.uri());
    out.close();
    out.text_member("message", increment_text(increment));
    out.close();
  }
  out.close();
}

void write_diagnostic(JsonWriter& out, const Diagnostic& diagnostic, const Document& document,
                      Encoding encoding) {
  out.open_object();
  // Only complexity and unused-marker entries set a code. The others omit the member rather than
  // write an empty one.
  if (!diagnostic.code.empty()) out.text_member("code", diagnostic.code);
  if (diagnostic.unit) {
    out.open_object("data");
    out.text_member("unit", qualified_name(diagnostic.unit->finding.unit));
    out.close();
  }
  out.text_member("message", diagnostic.message);
  write_range(out, diagnostic.range);
  // A unit with no increments gets no relatedInformation member at all.
  if (diagnostic.unit && !diagnostic.unit->finding.unit.increments.empty()) {
    write_related(out, document, diagnostic.unit->finding.unit, encoding);
  }
  out.signed_member("severity", diagnostic.severity);
  out.text_member("source", kSource);
  out.close();
}

}  // namespace

// With score 18, threshold 15 and a recorded 20 on an accepted unit, the message is "cognitive
// complexity 18 is over the threshold 15, accepted by the baseline (20)". `recorded` is
// dereferenced only for accepted and worsened verdicts.
std::string diagnostic_message(const JudgedUnit& unit) {
  std::string message = "cognitive complexity " + std::to_string(unit.finding.unit.score) +
                        " is over the threshold " + std::to_string(unit.threshold);
  if (unit.verdict == Verdict::accepted) {
    message += ", accepted by the baseline (" + std::to_string(*unit.recorded) + ")";
  } else if (unit.verdict == Verdict::worsened) {
    message += " and above its baseline score " + std::to_string(*unit.recorded);
  }
  return message;
}

void write_diagnostics(JsonWriter& out, const Document& document, const Analysis& analysis,
                       Encoding encoding) {
  out.open_array("diagnostics");
  const auto write = [&](const Range& range, int severity, std::string_view message,
                         std::string_view code = {}, const JudgedUnit* unit = nullptr) {
    write_diagnostic(out, Diagnostic{range, severity, message, code, unit}, document, encoding);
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
    if (judged.verdict == Verdict::under || judged.verdict == Verdict::suppressed) continue;
    const Unit& unit = judged.finding.unit;
    const Range range = to_range(document, name_span(document, unit), encoding);
    if (unit.suppression.state == SuppressionState::MarkedWithoutReason) {
      write(range, kWarning, missing_reason_message(unit));
    }
    // Accepted is information. Over, worsened and any other verdict that reaches here are errors.
    const int severity = judged.verdict == Verdict::accepted ? kInformation : kError;
    const std::string message = diagnostic_message(judged);
    write(range, severity, message, "complexity", &judged);
  }
  for (const UnusedNote& note : analysis.unused_markers) {
    // note.unit indexes analysis.units, so it must come from the same analysis.
    const ByteSpan span = note.unit ? name_span(document, analysis.units[*note.unit].finding.unit)
                                    : line_span(document, note.line);
    write(to_range(document, span, encoding), note.strict ? kError : kWarning, note.message,
          "unused-marker");
  }
  out.close();
}

}  // namespace marlox::lsp
