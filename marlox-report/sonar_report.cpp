/*
 * Writes a JSON document for Sonar's external issue import: a rules array followed by an issues
 * array. Every rule is listed on every run, one per registered language and then the fixed rules,
 * each with a clean-code attribute and a single maintainability impact. The issues come from
 * `visit_ci_issues`, which walks the run's results; each one becomes an issue with a primary
 * location and, with --explain, its increments as secondary locations. Breaches carry an effort
 * estimate that grows with the points over the threshold.
 */
#include "marlox-report/sonar_report.h"

#include <nlohmann/json.hpp>

#include "marlox-base/json_writer.h"
#include "marlox-core/suppression.h"
#include "marlox-engine/registry.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kEngine = "marlox-lint";
// Findings that are no breach are listed under this rule instead of their language's complexity
// rule, so they get a low severity.
constexpr std::string_view kScoreRule = "unit-score";  // a unit that is no breach, with --all

// What it takes to bring a breach back within its threshold: a base, and more for each
// point it is over.
constexpr std::uint64_t kBaseEffortMinutes = 5;
constexpr std::uint64_t kEffortMinutesPerPoint = 1;

// ---- Rules ----

struct Rule {
  std::string id;
  std::string name;
  std::string description;
  std::string_view attribute;  // the clean code attribute
  // Each rule has exactly one impact, and this field is its severity.
  std::string_view severity;   // of the one impact, on maintainability
};

// Rule ids use `kComplexityRulePrefix` plus the language, and the name, description and attribute
// are fixed per language.
Rule complexity_rule(std::string_view language) {
  const std::string lang(language);
  return {std::string(kComplexityRulePrefix) + lang,
          "Cognitive complexity of " + lang + " units should not exceed their threshold",
          "Scores every " + lang +
              " function, method and function literal by how hard its control flow is to "
              "follow (branches, nesting, else-if chains, runs of boolean operators, labelled "
              "jumps, recursion) and reports the units whose score is above their threshold. "
              "Simplify the unit: extract parts of it, return early, flatten nested branches. To "
              "accept its complexity, write a marker comment with a reason above it (" +
              std::string(kSuppressionMarker) +
              ": why this has to stay complex) or record it in a baseline with --write-baseline.",
          "FOCUSED", "HIGH"};
}

// Every rule, whether the run uses it or not: one per language in registry order, then the
// rules of the run.
std::vector<Rule> rules() {
  std::vector<Rule> list;
  for (std::string_view id : language_ids()) list.push_back(complexity_rule(id));
  list.push_back({std::string(kScoreRule), "Cognitive complexity of a unit that is no breach",
                  "The score of a unit within its threshold, or over it and accepted by a marker "
                  "comment with a reason or by a baseline; listed when every unit is asked for "
                  "(--all).",
                  "FOCUSED", "LOW"});
  list.push_back({std::string(kLooseRule),
                  "Baseline entries should not accept more complexity than the code has",
                  "A baseline entry whose unit is gone, suppressed, no longer over its threshold "
                  "or scoring below the recorded score would let the unit grow back unnoticed. "
                  "Tighten the baseline with --write-baseline over the whole workspace.",
                  "CLEAR", "MEDIUM"});
  list.push_back({std::string(kUnusedRule), "Suppression markers should suppress something",
                  "A marker comment with a reason on a unit that is not over its threshold, or a "
                  "marker comment that belongs to no unit, would hide the unit's next "
                  "regression. Remove the marker, or move it next to the unit it is meant for.",
                  "CLEAR", "LOW"});
  list.push_back({std::string(kWarningRule), "Code should be readable by the complexity analysis",
                  "A warning of the run about a place in a file: code the parser could not read, "
                  "whose units may be missing or scored with their neighbours, or a marker "
                  "comment without a reason, which suppresses nothing.",
                  "CONVENTIONAL", "LOW"});
  // The list does not depend on the run's results, so every issue's ruleId refers to a rule
  // defined in the same document.
  return list;
}

Json rule_object(const Rule& rule) {
  Json impact = Json::object();
  impact["softwareQuality"] = "MAINTAINABILITY";
  impact["severity"] = rule.severity;
  Json object = Json::object();
  object["id"] = rule.id;
  object["name"] = rule.name;
  object["description"] = rule.description;
  object["engineId"] = kEngine;
  object["cleanCodeAttribute"] = rule.attribute;
  object["impacts"] = Json::array({std::move(impact)});
  return object;
}

// ---- Issues ----

Json text_range(std::uint32_t line, std::optional<std::uint32_t> end_line = std::nullopt) {
  Json range = Json::object();
  // Unlike the SARIF regions, lines are passed through as they are, with no clamping and no check
  // of the end line.
  range["startLine"] = line;
  if (end_line) range["endLine"] = *end_line;
  return range;
}

Json place(std::string message, const std::string& path, Json range) {
  Json object = Json::object();
  object["message"] = std::move(message);
  object["filePath"] = path;
  object["textRange"] = std::move(range);
  return object;
}

Json increment_places(const Located& finding, const std::string& path) {
  Json list = Json::array();
  for (const Increment& increment : finding.unit.increments) {
    list.push_back(place(increment_text(increment), path, text_range(increment.line)));
  }
  return list;
}

std::string_view rule_of(const CiIssue& issue) {
  // A finding that is no breach, such as one within its threshold, suppressed or accepted under
  // --all, is reported under unit-score; every other issue keeps the rule it came with.
  if (issue.finding && !issue.judged.breach()) return kScoreRule;
  return issue.rule;
}

Json sonar_issue(const CiIssue& issue, bool explain) {
  Json object = Json::object();
  object["ruleId"] = rule_of(issue);
  if (issue.finding && issue.judged.breach()) {
    const std::uint32_t score = issue.finding->unit.score;
    // The guard keeps the unsigned subtraction from wrapping when a breach scores at or below its
    // threshold. Score 20 against threshold 15 gives 5 points over and 5 + 1 × 5 = 10 minutes,
    // while a breach at or below the threshold gets the base 5.
    const std::uint32_t over = score > issue.judged.threshold ? score - issue.judged.threshold : 0;
    object["effortMinutes"] = kBaseEffortMinutes + kEffortMinutesPerPoint * over;
  }
  object["primaryLocation"] =
      place(issue.message, issue.path, text_range(issue.line, issue.end_line));
  // Increments become secondary locations only with --explain, and only for issues that come from
  // a finding with increments.
  if (explain && issue.finding && !issue.finding->unit.increments.empty()) {
    object["secondaryLocations"] = increment_places(*issue.finding, issue.path);
  }
  return object;
}

class SonarFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "sonar"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    JsonWriter out(JsonWriter::Layout::pretty, sink);
    out.open_object();
    out.open_array("rules");
    for (const Rule& rule : rules()) out.element(rule_object(rule));
    // The rules array has to be closed before the issues array is opened, because both are members
    // of the same top-level object.
    out.close();
    out.open_array("issues");
    visit_ci_issues(results, options, [&](const CiIssue& issue) {
      out.element(sonar_issue(issue, options.explain));
    });
    // `finish` is left to close the open issues array and the top-level object.
    return out.finish();
  }
};

}  // namespace

const ReportFormat& sonar_format() {
  // A single function-local instance serves every caller, and it is built on first use.
  static const SonarFormat format;
  return format;
}

}  // namespace marlox
