/*
 * Writes the JSON report through a pretty-layout `JsonWriter` streaming into a `TextSink`: the
 * reported domain's thresholds, the breach count, the findings, the loose baseline entries and,
 * when the run collected them, the unused markers, in that order. Findings are streamed member by
 * member, while loose entries and markers are built as whole `ordered_json` values and handed over
 * as elements. `JsonFormat` holds no state and is reached through the static instance
 * `json_format` returns. Each `open_*` is paired with a `close` before `finish` returns the
 * writer's error code.
 */
#include "marlox-report/json_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "marlox-base/json_writer.h"
#include "marlox-engine/registry.h"

namespace marlox {
namespace {

using Json = nlohmann::ordered_json;

// Absent values become JSON null rather than being left out, so every record carries the same
// members.
Json optional_number(const std::optional<std::uint32_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Sorting the registered language ids fixes member order, since `ordered_json` keeps insertion
// order; each id gets the domain's threshold for it, so an override such as php at 10 shows up.
Json thresholds_of(const Domain& domain) {
  std::vector<std::string_view> ids = language_ids();
  std::sort(ids.begin(), ids.end());
  Json thresholds = Json::object();
  for (std::string_view id : ids) thresholds[std::string(id)] = domain.threshold_for(id);
  return thresholds;
}

// Only two kinds write their `detail`: a logical sequence as `operator`, a recursion as `callee`;
// other kinds write none.
void write_increment(JsonWriter& out, const Increment& increment) {
  out.open_object();
  out.number_member("line", increment.line);
  out.number_member("column", increment.column);
  out.number_member("increment", increment.increment);
  out.number_member("nesting", increment.nesting);
  out.text_member("kind", increment_kind_name(increment.kind));
  if (increment.kind == IncrementKind::LogicalSequence)
    out.text_member("operator", increment.detail);
  if (increment.kind == IncrementKind::Recursion) out.text_member("callee", increment.detail);
  out.close();
}

// The array is written even when empty; `write_finding` calls this only for findings over their
// threshold.
void write_extractions(JsonWriter& out, const std::vector<ExtractSuggestion>& suggestions) {
  out.open_array("extractions");
  for (const ExtractSuggestion& suggestion : suggestions) {
    out.open_object();
    out.number_member("start_line", suggestion.start_line);
    out.number_member("end_line", suggestion.end_line);
    out.number_member("score_after", suggestion.score_after);
    out.number_member("extracted_score", suggestion.extracted_score);
    out.close();
  }
  out.close();
}

// The findings are most of a report, so each is written member by member.
void write_finding(JsonWriter& out, const Located& finding, const Workspace& workspace,
                   bool explain) {
  out.open_object();
  out.text_member("path", finding.display.str());
  out.number_member("line", finding.unit.line);
  out.number_member("end_line", finding.unit.end_line);
  out.text_member("name", qualified_name(finding.unit));
  out.number_member("score", finding.unit.score);
  out.text_member("language", finding.unit.language);
  // `finding.domain` indexes `workspace.domains` directly, so it must be a valid index.
  out.text_member("domain", workspace.domains[finding.domain].name);
  // With `explain`, increments are always written, extraction suggestions only when `is_over`
  // holds for the finding.
  if (explain) {
    out.open_array("increments");
    for (const Increment& increment : finding.unit.increments) write_increment(out, increment);
    out.close();
    if (is_over(finding, workspace)) write_extractions(out, finding.unit.extractions);
  }
  out.close();
}

Json loose_entry_object(const ReportedLooseEntry& entry) {
  Json object = Json::object();
  // A loose entry may belong to no domain; then `domain` is null.
  object["domain"] = entry.domain ? Json(*entry.domain) : Json(nullptr);
  object["path"] = entry.path;
  object["unit"] = entry.unit;
  object["recorded"] = entry.recorded;
  object["reason"] = std::string(reason_name(entry.reason));
  object["score"] = optional_number(entry.score);
  object["threshold"] = optional_number(entry.threshold);
  object["strict"] = entry.strict;
  return object;
}

// Like `optional_number`, keeps the member present as null when there is no text.
Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json unused_marker_object(const UnusedMarker& marker, const Workspace& workspace) {
  Json object = Json::object();
  object["path"] = marker.display;
  object["line"] = marker.line;
  object["kind"] = std::string(unused_kind_name(marker.kind));
  object["name"] = optional_text(marker.unit);
  object["reason"] = optional_text(marker.reason);
  object["score"] = optional_number(marker.score);
  object["threshold"] = optional_number(marker.threshold);
  object["domain"] = workspace.domains[marker.domain].name;
  object["strict"] = marker.strict;
  return object;
}

class JsonFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "json"; }
  bool summary() const override { return false; }
  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override;
};

std::error_code JsonFormat::write(const RunResults& results, const ReportOptions& options,
                                  TextSink& sink) const {
  const Workspace& workspace = results.workspace();
  const std::size_t reported = results.reported_domain;
  // An out-of-range `reported_domain` falls back to domain 0 for the thresholds.
  const Domain& shown = workspace.domains[reported < workspace.domains.size() ? reported : 0];
  JsonWriter out(JsonWriter::Layout::pretty, sink);
  out.open_object();
  out.member("thresholds", thresholds_of(shown));
  out.member("breaches", results.breach_count);
  out.open_array("findings");
  // With `all`, every finding is written in the order given; otherwise only those `breaches`
  // selects with the judge. The count above comes from `breach_count` either way, so it need not
  // equal this array's length.
  if (options.all) {
    for (const Located& finding : results.findings) {
      write_finding(out, finding, workspace, options.explain);
    }
  } else {
    for (const Located* finding : breaches(results.findings, results.judge)) {
      write_finding(out, *finding, workspace, options.explain);
    }
  }
  out.close();
  out.open_array("loose_entries");
  for (const ReportedLooseEntry& entry : results.loose) out.element(loose_entry_object(entry));
  out.close();
  // When `unused` is null the member is left out entirely rather than written empty.
  if (results.unused) {
    out.open_array("unused_markers");
    for (const UnusedMarker& marker : *results.unused) {
      out.element(unused_marker_object(marker, workspace));
    }
    out.close();
  }
  return out.finish();
}

}  // namespace

const ReportFormat& json_format() {
  // One instance for the whole program, so callers may keep the returned reference.
  static const JsonFormat format;
  return format;
}

}  // namespace marlox
