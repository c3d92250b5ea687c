// The SonarQube generic issues format end to end: the exact document of each run, and every
// document accepted by the schema of SonarQube's documented fields, each issue's rule
// among the document's rules.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ci_formats.h"
#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// Builds one rule entry of the generic issues document. engineId is always marlox-lint, and each
// rule has a single MAINTAINABILITY impact whose severity the caller chooses.
Json rule(const std::string& id, const std::string& name, const std::string& description,
          const std::string& attribute, const std::string& severity) {
  return Json{{"id", id},
              {"name", name},
              {"description", description},
              {"engineId", "marlox-lint"},
              {"cleanCodeAttribute", attribute},
              {"impacts", {{{"softwareQuality", "MAINTAINABILITY"}, {"severity", severity}}}}};
}

Json complexity_rule(const std::string& lang) {
  // The description carries both the rule text and its remedy in one string. Each language's
  // complexity rule is FOCUSED with HIGH severity.
  return rule("cognitive-complexity/" + lang,
              "Cognitive complexity of " + lang + " units should not exceed their threshold",
              "Scores every " + lang +
                  " function, method and function literal by how hard its control flow is to "
                  "follow (branches, nesting, else-if chains, runs of boolean operators, "
                  "labelled jumps, recursion) and reports the units whose score is above their "
                  "threshold. Simplify the unit: extract parts of it, return early, flatten "
                  "nested branches. To accept its complexity, write a marker comment with a "
                  "reason above it (marlox-lint-ignore: why this has to stay complex) or record "
                  "it in a baseline with --write-baseline.",
              "FOCUSED", "HIGH");
}

// Every rule of the build: one per language in registry order, then those of the run.
Json rules() {
  Json list = Json::array();
  // The language list is written out here rather than taken from language_ids(), so it must keep
  // the program's registry order for the byte comparison to hold.
  for (const char* lang : {"php", "typescript", "vue", "go", "java", "python"}) {
    list.push_back(complexity_rule(lang));
  }
  // unit-score takes the units that are not breaches, so --all output sets them apart from the
  // cognitive-complexity/... issues, at LOW severity.
  list.push_back(rule("unit-score", "Cognitive complexity of a unit that is no breach",
                      "The score of a unit within its threshold, or over it and accepted by a "
                      "marker comment with a reason or by a baseline; listed when every unit is "
                      "asked for (--all).",
                      "FOCUSED", "LOW"));
  list.push_back(rule("loose-baseline-entry",
                      "Baseline entries should not accept more complexity than the code has",
                      "A baseline entry whose unit is gone, suppressed, no longer over its "
                      "threshold or scoring below the recorded score would let the unit grow back "
                      "unnoticed. Tighten the baseline with --write-baseline over the whole "
                      "workspace.",
                      "CLEAR", "MEDIUM"));
  list.push_back(rule("unused-marker", "Suppression markers should suppress something",
                      "A marker comment with a reason on a unit that is not over its threshold, "
                      "or a marker comment that belongs to no unit, would hide the unit's next "
                      "regression. Remove the marker, or move it next to the unit it is meant "
                      "for.",
                      "CLEAR", "LOW"));
  // Where the SARIF log turns such warnings into notifications, this format makes the located ones
  // issues under run-warning, as with b.go's unreadable code in the loose-entries scenario.
  list.push_back(rule("run-warning", "Code should be readable by the complexity analysis",
                      "A warning of the run about a place in a file: code the parser could not "
                      "read, whose units may be missing or scored with their neighbours, or a "
                      "marker comment without a reason, which suppresses nothing.",
                      "CONVENTIONAL", "LOW"));
  return list;
}

// Sonar text range; endLine appears only when given, so secondary locations carry startLine alone.
Json range(int line, std::optional<int> end_line = std::nullopt) {
  Json object = {{"startLine", line}};
  if (end_line) object["endLine"] = *end_line;
  return object;
}

// Keys come out as message, filePath, textRange, the order the dumped document is compared in.
Json place(const std::string& message, const std::string& path, Json where) {
  return Json{{"message", message}, {"filePath", path}, {"textRange", where}};
}

struct Issue {
  // Scenarios use positional initialisation, so the order rule, message, line, end_line, effort,
  // increments, path counts. The loose-entry issue spells out nullopt, nullopt and {} only to
  // reach path.
  std::string rule;
  std::string message;
  int line;
  std::optional<int> end_line = std::nullopt;
  // Minutes of effort, set only on complexity breaches: 5 plus 1 per point over the threshold. So
  // grown at 19 over 15 gives 9, f at 4 over 3 gives 6, and the hostile units at 1 over 0 give 6.
  std::optional<int> effort = std::nullopt;
  std::vector<std::pair<int, std::string>> increments = {};  // line, message
  std::string path = "a.go";
};

// Keys come out as ruleId, then effortMinutes when set, then primaryLocation, then
// secondaryLocations when there are increments.
Json issue(const Issue& i) {
  Json object = {{"ruleId", i.rule}};
  if (i.effort) object["effortMinutes"] = *i.effort;
  object["primaryLocation"] = place(i.message, i.path, range(i.line, i.end_line));
  // Each --explain increment becomes a secondary location on its own line. Unlike the SARIF
  // related locations, they carry no id.
  if (!i.increments.empty()) {
    Json list = Json::array();
    for (const auto& [line, message] : i.increments)
      list.push_back(place(message, i.path, range(line)));
    object["secondaryLocations"] = list;
  }
  return object;
}

// Rules come first, then issues; with no issues the document still has "issues": [] beside the
// full rule list, as in clean_run.
std::string document(const std::vector<Issue>& issues) {
  Json list = Json::array();
  for (const Issue& i : issues) list.push_back(issue(i));
  return Json{{"rules", rules()}, {"issues", list}}.dump(2) + "\n";
}

const std::string UNREADABLE =
    "the parser could not read the code here (1 place(s) in the file); units from here on may "
    "be missing or scored with their neighbours";

const std::vector<Scenario>& scenarios() {
  // Built once on the first call and shared by the parameterised tests and the schema test.
  // Expected issue order is the program's own: grown, marked, kept, small under --all.
  static const std::vector<Scenario> list = {
      Scenario{.name = "clean_run",
               .files = {{"a.go", go_file({go_func("small", 3)})}},
               .args = {"--format", "sonar"},
               .out = document({})},
      // An effort of 5 minutes and 1 more per point over the threshold.
      Scenario{
          .name = "all_lists_every_other_unit_under_a_rule_of_its_own",
          .files = {{"a.go", go_file({go_func("kept", 17), go_func("grown", 19),
                                      "// marlox-lint-ignore: table\n" + go_func("marked", 18),
                                      go_func("small", 3)})},
                    {".marlox-lint-baseline.json",
                     baseline_text({{"a.go", {{"grown", 17}, {"kept", 17}}}})}},
          .args = {"--format", "sonar", "--all"},
          // kept 3-21, grown 23-43, marked 46-65 (its marker on 45), small 67-71
          .out = document({
              {"cognitive-complexity/go",
               "grown scores 19, above its baselined 17 and over the threshold of 15", 23, 43, 9},
              {"unit-score",
               "marked scores 18, over the threshold of 15, accepted by its marker: table", 46, 65},
              {"unit-score",
               "kept scores 17, over the threshold of 15, accepted by a baseline at 17", 3, 21},
              {"unit-score", "small scores 3, not over its threshold of 15", 67, 71},
          }),
          .err = "\n1 unit(s) over the threshold, 1 accepted by a baseline\n",
          .status = 1},
      Scenario{
          .name = "explain_gives_the_increments_as_secondary_locations",
          .files = {{"a.go",
                     "package p\n\nfunc f(x int) {\n\tif x > 0 {\n\t\tif x > 1 && "
                     "x < 9 {}\n\t}\n}\n"}},
          .args = {"--format", "sonar", "--over", "3", "--explain"},
          .out = document(
              {{.rule = "cognitive-complexity/go",
                .message = "f scores 4, over the threshold of 3",
                .line = 3,
                .end_line = 7,
                .effort = 6,
                .increments = {{4, "+1 if"}, {5, "+2 if (nesting 1)"}, {5, "+1 && sequence"}}}}),
          .err = "\n1 unit(s) over the threshold\n",
          .status = 1},
      Scenario{
          .name = "loose_entries_unused_markers_and_unreadable_code",
          .files = {{"a.go", go_file({"// marlox-lint-ignore: was big\n" + go_func("small", 3),
                                      "func f() {\n\t// marlox-lint-ignore: lost\n}\n"})},
                    {"b.go", "package p\n\nvar x = @\n"},
                    {".marlox-lint-baseline.json", baseline_text({{"a.go", {{"gone", 20}}}})}},
          .args = {"--format", "sonar", "--report-unused-markers"},
          .out = document({{"loose-baseline-entry",
                            "root: a.go: gone is baselined at 20 but matched nothing in this scan",
                            1,
                            std::nullopt,
                            std::nullopt,
                            {},
                            ".marlox-lint-baseline.json"},
                           {"unused-marker",
                            "`marlox-lint-ignore` on small suppresses nothing: it scores 3, not "
                            "over its threshold of 15",
                            4},
                           {"unused-marker",
                            "`marlox-lint-ignore` attaches to no unit and suppresses nothing", 11},
                           {"run-warning", UNREADABLE, 3, std::nullopt, std::nullopt, {}, "b.go"}}),
          .err = "b.go:3:1: " + UNREADABLE +
                 "\nroot: a.go: gone is baselined at 20 but matched nothing in this scan\n"
                 "a.go:4: `marlox-lint-ignore` on small suppresses nothing: it scores 3, not "
                 "over its threshold of 15\n"
                 "a.go:11: `marlox-lint-ignore` attaches to no unit and suppresses nothing\n"},
      Scenario{.name = "hostile_names",
               .files = kHostileFiles,
               .args = {"--format", "sonar", "--over", "0", "svc"},
               .out = document({{.rule = "cognitive-complexity/go",
                                 .message = "big scores 1, over the threshold of 0",
                                 .line = 3,
                                 .end_line = 5,
                                 .effort = 6,
                                 .path = kHostileJsonPath},
                                {.rule = "cognitive-complexity/typescript",
                                 .message = kHostileTsName + " scores 1, over the threshold of 0",
                                 .line = 2,
                                 .end_line = 4,
                                 .effort = 6,
                                 .path = "svc/api/n.ts"}}),
               .err = "\n2 unit(s) over the threshold\n",
               .status = 1},
  };
  return list;
}

class SonarReport : public testing::TestWithParam<Scenario> {};

TEST_P(SonarReport, WritesThisDocument) {
  check_scenario(GetParam());
}

// Each scenario becomes a test of its own, named by scenario_name.
INSTANTIATE_TEST_SUITE_P(Scenarios, SonarReport, testing::ValuesIn(scenarios()), scenario_name);

TEST(SonarValidation, SchemaAcceptsEveryDocument) {
  // The whole scenario list goes to one schema check, against kSonarSchema, rather than one check
  // per parameterised test.
  expect_valid_reports(kSonarSchema, scenarios());
}

}  // namespace
}  // namespace marlox::e2e
