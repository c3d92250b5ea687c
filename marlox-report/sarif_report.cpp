/*
 * Builds the run's SARIF 2.1.0 log as JSON: one run whose tool lists a rule per registered
 * language, then the loose-entry rule and the unused-marker rule, followed by results for
 * findings, loose baseline entries and unused markers. `open_run` writes everything before the
 * results and leaves the log, its runs array and the run open. `write` then streams each result as
 * one element, while `write_failure` adds none before finishing. Rule indexes depend on `rules()`
 * and `rule_indexes()` walking `language_ids()` in the same order, with the loose and unused rules
 * placed right after the language rules.
 */
#include "marlox-report/sarif_report.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "marlox-base/json_writer.h"
#include "marlox-base/paths.h"
#include "marlox-base/uri.h"
#include "marlox-core/suppression.h"
#include "marlox-engine/registry.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kVersion = MARLOX_VERSION;  // the CMake project version
constexpr std::string_view kSchema = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view kRootId = "%SRCROOT%";
constexpr std::string_view kComplexityRule = "cognitive-complexity/";
constexpr std::string_view kLooseRule = "loose-baseline-entry";
constexpr std::string_view kUnusedRule = "unused-marker";

// ---- URIs ----

// "file:///abs/root/": the root as a directory URI, ending with "/".
std::string root_uri(const fs::path& root) {
  std::string uri = "file://" + uri_path(path_text(root));
  if (!uri.ends_with('/')) uri += '/';
  return uri;
}

// The artifact of a file relative to the workspace root, or absolute outside it.
Json artifact(std::string_view path) {
  Json location = Json::object();
  if (path.starts_with('/')) {
    location["uri"] = "file://" + uri_path(path);
  } else {
    location["uri"] = uri_path(path);
    location["uriBaseId"] = kRootId;
  }
  return location;
}

Json region(std::uint32_t line, std::optional<std::uint32_t> end_line = std::nullopt) {
  Json object = Json::object();
  // SARIF lines start at 1, so a line of 0 is written as 1.
  object["startLine"] = std::max<std::uint32_t>(line, 1);
  if (end_line) object["endLine"] = std::max(*end_line, std::max<std::uint32_t>(line, 1));
  return object;
}

Json physical(std::string_view path, const Json& where) {
  Json location = Json::object();
  location["physicalLocation"]["artifactLocation"] = artifact(path);
  location["physicalLocation"]["region"] = where;
  return location;
}

Json message(std::string text) {
  Json object = Json::object();
  object["text"] = std::move(text);
  return object;
}

// ---- Rules ----

// Languages in registry order, each with the index of its rule.
std::map<std::string_view, std::size_t> rule_indexes() {
  std::map<std::string_view, std::size_t> indexes;
  // The size is read before the insertion, so the first language gets 0, the next 1, and so on.
  // These match the language rules' positions in the driver's rules array.
  for (std::string_view id : language_ids()) indexes.emplace(id, indexes.size());
  return indexes;
}

// A SARIF reporting descriptor whose short description, full description and help are each a
// message object.
Json rule(std::string_view id, std::string_view name, std::string_view level, std::string brief,
          std::string full, std::string help) {
  Json object = Json::object();
  object["id"] = id;
  object["name"] = name;
  object["shortDescription"] = message(std::move(brief));
  object["fullDescription"] = message(std::move(full));
  object["defaultConfiguration"]["level"] = level;
  object["help"] = message(std::move(help));
  return object;
}

Json complexity_rule(std::string_view language) {
  const std::string lang(language);
  // The rule id is "cognitive-complexity/" plus the language, the same id `finding_result` writes
  // as ruleId.
  Json object =
      rule(std::string(kComplexityRule) + lang, "CognitiveComplexity", "error",
           "A " + lang + " unit is harder to follow than its threshold allows",
           "Scores every " + lang +
               " function, method and function literal by how hard its control flow is to follow "
               "(branches, nesting, else-if chains, runs of boolean operators, labelled jumps, "
               "recursion) and reports the units whose score is above their threshold.",
           "Simplify the unit: extract parts of it, return early, flatten nested branches. To "
           "accept its complexity, write a marker comment with a reason above it (" +
               std::string(kSuppressionMarker) +
               ": why this has to stay complex) or record it in a baseline with --write-baseline.");
  object["properties"]["language"] = lang;
  object["properties"]["tags"] = Json::array({"maintainability"});
  return object;
}

// The order here fixes each rule's index: language rules in registry order first, then the
// loose-entry rule at `rule_index.size()`, then the unused-marker rule one after it, as
// `SarifFormat::write` assumes.
Json rules() {
  Json list = Json::array();
  for (std::string_view id : language_ids()) list.push_back(complexity_rule(id));
  list.push_back(rule(kLooseRule, "LooseBaselineEntry", "warning",
                      "A baseline entry accepts more complexity than the code has",
                      "A baseline entry whose unit is gone, suppressed, no longer over its "
                      "threshold or scoring below the recorded score would let the unit grow "
                      "back unnoticed.",
                      "Tighten the baseline with --write-baseline over the whole workspace."));
  list.push_back(rule(kUnusedRule, "UnusedMarker", "note",
                      "A suppression marker that suppresses nothing",
                      "A marker comment with a reason on a unit that is not over its threshold, "
                      "or a marker comment that belongs to no unit, would hide the unit's next "
                      "regression.",
                      "Remove the marker, or move it next to the unit it is meant for."));
  return list;
}

Json driver() {
  Json object = Json::object();
  object["name"] = "marlox-lint";
  object["version"] = kVersion;
  object["semanticVersion"] = kVersion;
  object["rules"] = rules();
  return object;
}

// ---- Results ----

std::string_view level_text(Level level) {
  // SARIF names this level "note"; every other level takes its name from `level_name`.
  return level == Level::notice ? "note" : level_name(level);
}

// Everything a result about one finding needs to know about the run.
struct Context {
  const RunResults& results;
  const ReportOptions& options;
  // A language id to its rule's position in the driver's rules array; a language missing from it
  // gets a result without ruleIndex.
  std::map<std::string_view, std::size_t> rule_index;

  const Workspace& workspace() const { return results.workspace(); }
};

Json suppression(std::string_view kind, const std::string& justification) {
  Json object = Json::object();
  object["kind"] = kind;
  // Every suppression written here is accepted: the marker reason or the baseline stands as its
  // justification.
  object["status"] = "accepted";
  object["justification"] = justification;
  return object;
}

// The exact span of the statements an extraction would move.
Json extraction_region(const ExtractSuggestion& suggestion) {
  Json object = region(suggestion.start_line, suggestion.end_line);
  // Columns are clamped to 1 like lines, because SARIF columns are also 1-based.
  object["startColumn"] = std::max<std::uint32_t>(suggestion.start_column, 1);
  object["endColumn"] = std::max<std::uint32_t>(suggestion.end_column, 1);
  return object;
}

// The increments, then, for a unit over its threshold, the extraction suggestions.
Json related_locations(const Located& finding, std::string_view path, bool over) {
  Json list = Json::array();
  for (const Increment& increment : finding.unit.increments) {
    Json location = physical(path, region(increment.line));
    // Ids are 1-based and run on from the increments into the extractions: with three increments,
    // the first extraction gets id 4.
    location["id"] = list.size() + 1;
    location["message"] = message(increment_text(increment));
    list.push_back(std::move(location));
  }
  // Extraction suggestions are shown only for a unit over its threshold; a unit within it gets its
  // increments alone.
  if (!over) return list;
  for (const ExtractSuggestion& suggestion : finding.unit.extractions) {
    Json location = physical(path, extraction_region(suggestion));
    location["id"] = list.size() + 1;
    location["message"] = message(extraction_text(suggestion));
    list.push_back(std::move(location));
  }
  return list;
}

// The level, the message and the suppressions of a finding's result.
struct ResultVerdict {
  // "error" is the default, so a suppressed, accepted, worsened or over unit stays an error; only
  // a unit under its threshold becomes a note.
  std::string_view level = "error";
  std::string text;
  Json suppressions = Json::array();
};

ResultVerdict result_verdict(const Located& finding, const Judged& judged, const Judge& judge) {
  const std::string name = qualified_name(finding.unit);
  const std::string score = std::to_string(finding.unit.score);
  const std::string threshold = std::to_string(judged.threshold);
  ResultVerdict verdict;
  switch (judged.verdict) {
    case Verdict::under:
      verdict.level = "note";
      // A unit under its threshold returns at once, with no suppression and its own wording.
      verdict.text = name + " scores " + score + ", not over its threshold of " + threshold;
      return verdict;
    case Verdict::suppressed:
      verdict.suppressions.push_back(suppression("inSource", finding.unit.suppression.reason));
      break;
    case Verdict::accepted:
      verdict.suppressions.push_back(suppression(
          "external", judged.from_revision ? "scored " + std::to_string(*judged.recorded) + " at " +
                                                 std::string(judge.revision)
                                           : "baselined at " + std::to_string(*judged.recorded)));
      break;
    case Verdict::worsened:
      // A worsened unit takes its reason from `breach_reason`, for example "f scores 25, above its
      // baselined 20".
      verdict.text = name + " scores " + score + ", " + breach_reason(judged, judge);
      return verdict;
    case Verdict::over:
      break;
  }
  // Suppressed, accepted and plain over units all get this text, for example "f scores 20, over
  // the threshold of 15"; the first two also carry their suppression.
  verdict.text = name + " scores " + score + ", over the threshold of " + threshold;
  return verdict;
}

Json finding_result(const Located& finding, const Judged& judged, const Context& context) {
  const std::string path = finding_path(finding, context.results.judge);
  const ResultVerdict verdict = result_verdict(finding, judged, context.results.judge);
  const auto rule = context.rule_index.find(finding.unit.language);
  Json result = Json::object();
  result["ruleId"] = std::string(kComplexityRule) + std::string(finding.unit.language);
  if (rule != context.rule_index.end()) result["ruleIndex"] = rule->second;
  result["level"] = verdict.level;
  result["message"] = message(verdict.text);
  Json location = physical(path, region(finding.unit.line, finding.unit.end_line));
  Json logical = Json::object();
  logical["fullyQualifiedName"] = qualified_name(finding.unit);
  // A unit whose name comes from the top level of its file is reported as a module, and every
  // other unit as a function.
  logical["kind"] = finding.unit.origin == NameOrigin::Toplevel ? "module" : "function";
  location["logicalLocations"] = Json::array({std::move(logical)});
  result["locations"] = Json::array({std::move(location)});
  // Related locations appear only with --explain and only when the unit has increments.
  if (context.options.explain && !finding.unit.increments.empty()) {
    result["relatedLocations"] = related_locations(finding, path, judged.over());
  }
  // The fingerprint is made from the path and the qualified name and leaves the line out, so a
  // unit keeps its fingerprint when code above it moves it.
  result["partialFingerprints"]["marloxUnit/v1"] = path + ":" + qualified_name(finding.unit);
  if (!verdict.suppressions.empty()) result["suppressions"] = verdict.suppressions;
  result["properties"]["score"] = finding.unit.score;
  result["properties"]["threshold"] = judged.threshold;
  // `finding.domain` indexes the workspace's domains, so it must be a valid index into them.
  result["properties"]["domain"] = context.workspace().domains[finding.domain].name;
  return result;
}

Json loose_result(const ReportedLooseEntry& entry, std::size_t rule_index, const Context& context) {
  const std::string path = baseline_path(entry, context.workspace());
  Json result = Json::object();
  result["ruleId"] = kLooseRule;
  result["ruleIndex"] = rule_index;
  result["level"] = "warning";
  result["message"] = message(loose_entry_text(entry));
  result["locations"] = Json::array({physical(path, region(1))});
  // Baseline path, entry path and unit name together tell apart the entries of one baseline file.
  result["partialFingerprints"]["marloxLooseEntry/v1"] = path + ":" + entry.path + ":" + entry.unit;
  result["properties"]["reason"] = reason_name(entry.reason);
  result["properties"]["strict"] = entry.strict;
  return result;
}

Json unused_result(const UnusedMarker& marker, std::size_t rule_index, const Context& context) {
  const std::string path = marker_path(marker, context.results.judge);
  Json result = Json::object();
  result["ruleId"] = kUnusedRule;
  result["ruleIndex"] = rule_index;
  result["level"] = "note";
  result["message"] = message(unused_marker_text(marker));
  result["locations"] = Json::array({physical(path, region(marker.line))});
  result["partialFingerprints"]["marloxUnusedMarker/v1"] =
      path + ":" + (marker.unit ? *marker.unit : "line " + std::to_string(marker.line));
  result["properties"]["kind"] = unused_kind_name(marker.kind);
  result["properties"]["strict"] = marker.strict;
  return result;
}

// ---- The log ----

Json notification(const Notification& note) {
  Json object = Json::object();
  object["level"] = level_text(note.level);
  object["message"] = message(note.text);
  // Only a notification about a file gets a location; its line goes through `region`, so 0 becomes
  // 1.
  if (note.path) object["locations"] = Json::array({physical(*note.path, region(note.line))});
  return object;
}

Json invocation(const std::vector<Notification>& notifications, bool successful) {
  Json object = Json::object();
  object["executionSuccessful"] = successful;
  // The notifications member is left out when the run said nothing.
  if (!notifications.empty()) {
    Json list = Json::array();
    for (const Notification& note : notifications) list.push_back(notification(note));
    object["toolExecutionNotifications"] = std::move(list);
  }
  return object;
}

// Opens the log and its one run, and writes the run's members up to its results: the
// results follow in the open run.
void open_run(JsonWriter& out, const std::optional<fs::path>& root, const Json& invocation) {
  out.open_object();
  out.member("$schema", kSchema);
  out.member("version", "2.1.0");
  out.open_array("runs");
  out.open_object();
  Json tool = Json::object();
  tool["driver"] = driver();
  out.member("tool", tool);
  out.member("invocations", Json::array({invocation}));
  // Without a known root, as when a run fails before the workspace is found, the log has no base
  // id. Relative artifact URIs then have nothing to resolve against.
  if (root) {
    Json bases = Json::object();
    bases[std::string(kRootId)]["uri"] = root_uri(*root);
    out.member("originalUriBaseIds", bases);
  }
}

class SarifFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "sarif"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    // The rule index map is built once per report and shared by every finding result.
    const Context context{results, options, rule_indexes()};
    // The loose-entry rule comes right after the language rules, so its index equals the number of
    // languages in the map.
    const std::size_t loose_rule = context.rule_index.size();
    JsonWriter out(JsonWriter::Layout::pretty, sink);
    open_run(out, results.workspace().root, invocation(results.notes.notifications, true));
    out.open_array("results");
    // Every breach and every accepted unit; with `all`, every unit.
    for (const Located& finding : results.findings) {
      // Each finding is judged here, once, and the verdict is handed to `finding_result` so that
      // it is not judged again.
      const Judged judged = results.judge(finding);
      if (options.all || judged.over()) out.element(finding_result(finding, judged, context));
    }
    for (const ReportedLooseEntry& entry : results.loose) {
      out.element(loose_result(entry, loose_rule, context));
    }
    // `unused` is null when no domain reports unused markers; in that case the log has no
    // unused-marker results.
    if (results.unused) {
      for (const UnusedMarker& marker : *results.unused) {
        out.element(unused_result(marker, loose_rule + 1, context));
      }
    }
    return out.finish();
  }

  // A SARIF reader gets a log even from a run that ended before its report: no results, and
  // an unsuccessful invocation whose notifications end with the error.
  std::error_code write_failure(const RunNotes& notes, std::string_view error,
                                TextSink& sink) const override {
    // The notes are copied so that the error can be added last without changing the run's own
    // notes.
    std::vector<Notification> notifications = notes.notifications;
    notifications.push_back(Notification{Level::error, std::string(error), std::nullopt, 0});
    JsonWriter out(JsonWriter::Layout::pretty, sink);
    open_run(out, notes.root, invocation(notifications, false));
    return out.finish();
  }
};

}  // namespace

const ReportFormat& sarif_format() {
  // A single function-local instance serves every caller, and it is built on first use.
  static const SarifFormat format;
  return format;
}

}  // namespace marlox
