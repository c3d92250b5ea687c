/*
 * Writes the JSON report to standard output under the stdout lock through a JsonStream. It writes
 * the thresholds of one domain, the caller's breach count, then the findings (every one with
 * --all, else only breaches), the loose entries and, when given, the unused markers. Findings are
 * streamed member by member. Loose entries and markers are built whole as ordered_json, so their
 * keys keep insertion order, which tests compare byte for byte.
 */
#include "marlox-lint/json_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "marlox-engine/registry.h"
#include "marlox-lint/json_stream.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

using Json = nlohmann::ordered_json;

// An absent value becomes JSON null, so the key is always present.
Json optional_number(const std::optional<std::uint32_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Sorting makes the key order independent of the order language_ids returns.
Json thresholds_of(const Domain& domain) {
  std::vector<std::string_view> ids = language_ids();
  std::sort(ids.begin(), ids.end());
  Json thresholds = Json::object();
  for (std::string_view id : ids) thresholds[std::string(id)] = domain.threshold_for(id);
  return thresholds;
}

void write_increment(JsonStream& out, const Increment& increment) {
  out.open_object();
  out.number_member("line", increment.line);
  out.number_member("column", increment.column);
  out.number_member("increment", increment.increment);
  out.number_member("nesting", increment.nesting);
  out.text_member("kind", increment_kind_name(increment.kind));
  // detail means the operator for a logical sequence and the callee for recursion; other kinds
  // write neither key.
  if (increment.kind == IncrementKind::LogicalSequence)
    out.text_member("operator", increment.detail);
  if (increment.kind == IncrementKind::Recursion) out.text_member("callee", increment.detail);
  out.close();
}

// The findings are most of a report, so each is written member by member.
void write_finding(JsonStream& out, const Located& finding, const Workspace& workspace,
                   bool explain) {
  out.open_object();
  out.text_member("path", finding.display.str());
  out.number_member("line", finding.unit.line);
  out.number_member("end_line", finding.unit.end_line);
  out.text_member("name", qualified_name(finding.unit));
  out.number_member("score", finding.unit.score);
  out.text_member("language", finding.unit.language);
  out.text_member("domain", workspace.domains[finding.domain].name);
  // Increments are written only under --explain; without it the key is absent, not empty.
  if (explain) {
    out.open_array("increments");
    for (const Increment& increment : finding.unit.increments) write_increment(out, increment);
    out.close();
  }
  out.close();
}

Json loose_entry_object(const ReportedLooseEntry& entry) {
  Json object = Json::object();
  // A loose entry without a domain writes null.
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
  // The domain is stored as an index and must be within workspace.domains.
  object["domain"] = workspace.domains[marker.domain].name;
  object["strict"] = marker.strict;
  return object;
}

}  // namespace

std::error_code write_json_report(const std::vector<Located>& findings, std::size_t breach_count,
                                  const Args& args, const Workspace& workspace,
                                  const BaselineMap& baselines, std::size_t reported_domain,
                                  const std::vector<ReportedLooseEntry>& loose,
                                  const std::vector<UnusedMarker>* unused) {
  // An out-of-range index falls back to domain 0. For example, with two domains, index 5 shows
  // domain 0's thresholds.
  const Domain& shown =
      workspace.domains[reported_domain < workspace.domains.size() ? reported_domain : 0];
  auto lock = lock_stdout();
  JsonStream out;
  out.open_object();
  out.member("thresholds", thresholds_of(shown));
  // The count comes from the caller, so with --all the findings array may hold more entries than
  // this number.
  out.member("breaches", breach_count);
  out.open_array("findings");
  if (args.all) {
    for (const Located& finding : findings) {
      write_finding(out, finding, workspace, args.explain);
    }
  } else {
    for (const Located* finding :
         breaches(findings, workspace, baselines, args.baseline.has_value())) {
      write_finding(out, *finding, workspace, args.explain);
    }
  }
  out.close();
  out.open_array("loose_entries");
  for (const ReportedLooseEntry& entry : loose) out.element(loose_entry_object(entry));
  out.close();
  // A null pointer omits the key entirely, while an empty vector writes an empty array.
  if (unused) {
    out.open_array("unused_markers");
    for (const UnusedMarker& marker : *unused) out.element(unused_marker_object(marker, workspace));
    out.close();
  }
  // Any write error surfaces here, once the whole object is closed.
  return out.finish();
}

}  // namespace marlox
