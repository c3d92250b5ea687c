/*
 * Turns the issues that visit_ci_issues yields into reviewdog diagnostics, one JSON object per
 * line, through a JsonWriter in lines layout. Each diagnostic places its issue at a path and line
 * and maps the issue's level to a severity. Under explain, a finding's increments become related
 * locations. ordered_json keeps keys in insertion order.
 */
#include "marlox-report/rdjsonl_report.h"

#include <nlohmann/json.hpp>

#include "marlox-base/json_writer.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

using Json = nlohmann::ordered_json;

// Notice, and any value outside the switch, become INFO.
std::string_view severity(Level level) {
  switch (level) {
    case Level::error:
      return "ERROR";
    case Level::warning:
      return "WARNING";
    case Level::notice:
      break;
  }
  return "INFO";
}

Json position(std::uint32_t line, std::optional<std::uint32_t> column = std::nullopt) {
  Json object = Json::object();
  object["line"] = line;
  // The column is written only when given; a diagnostic's own position is a line alone.
  if (column) object["column"] = *column;
  return object;
}

// A range of one position: review comments attach to its line, the unit's first, which
// reviewdog's diff filters look for among the changed lines.
Json location(const std::string& path, Json start) {
  Json object = Json::object();
  object["path"] = path;
  object["range"]["start"] = std::move(start);
  return object;
}

Json related_locations(const Located& finding, const std::string& path) {
  Json list = Json::array();
  for (const Increment& increment : finding.unit.increments) {
    Json related = Json::object();
    // Each related location carries the increment's text, e.g. "+2 loop (nesting 1)", at the
    // increment's own line and column.
    related["message"] = increment_text(increment);
    related["location"] = location(path, position(increment.line, increment.column));
    list.push_back(std::move(related));
  }
  return list;
}

Json diagnostic(const CiIssue& issue, bool explain) {
  Json object = Json::object();
  object["message"] = issue.message;
  object["location"] = location(issue.path, position(issue.line));
  object["severity"] = severity(issue.level);
  object["source"]["name"] = "marlox-lint";
  object["code"]["value"] = issue.rule;
  // Related locations are added only with explain, an issue tied to a finding, and at least one
  // increment.
  if (explain && issue.finding && !issue.finding->unit.increments.empty()) {
    object["related_locations"] = related_locations(*issue.finding, issue.path);
  }
  return object;
}

class RdjsonlFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "rdjsonl"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    JsonWriter out(JsonWriter::Layout::lines, sink);
    visit_ci_issues(results, options,
                    [&](const CiIssue& issue) { out.element(diagnostic(issue, options.explain)); });
    return out.finish();
  }
};

}  // namespace

const ReportFormat& rdjsonl_format() {
  static const RdjsonlFormat format;
  return format;
}

}  // namespace marlox
