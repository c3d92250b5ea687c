// The SARIF format end to end: the exact log of each run, byte for byte, and every log
// accepted by the SARIF Multitool's validator (schema and rules).

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "sarif_validator.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// Wraps a string as a SARIF message object, the {"text": ...} shape used for result messages,
// notifications and every rule description.
Json text(const std::string& words) {
  return Json{{"text", words}};
}

// Builds one rule descriptor. Json is ordered_json, so keys are dumped in the order written here;
// since the expected log is compared byte for byte, this order is part of what is tested.
Json rule(const std::string& id, const std::string& name, const std::string& level,
          const std::string& brief, const std::string& full, const std::string& help) {
  return Json{{"id", id},
              {"name", name},
              {"shortDescription", text(brief)},
              {"fullDescription", text(full)},
              {"defaultConfiguration", {{"level", level}}},
              {"help", text(help)}};
}

// The help of every language's complexity rule.
const char* const kComplexityHelp =
    "Simplify the unit: extract parts of it, return early, flatten nested branches. To accept "
    "its complexity, write a marker comment with a reason above it (marlox-lint-ignore: why "
    "this has to stay complex) or record it in a baseline with --write-baseline.";

Json complexity_rule(const std::string& id, const std::string& language, const std::string& brief,
                     const std::string& full) {
  // Every language's complexity rule shares the name CognitiveComplexity, level error and the same
  // help text; only its id, language and descriptions differ.
  Json complexity = rule(id, "CognitiveComplexity", "error", brief, full, kComplexityHelp);
  // Added after the base keys, so "properties" comes last in each complexity rule's dump, with a
  // single maintainability tag.
  complexity["properties"] = {{"language", language}, {"tags", {"maintainability"}}};
  return complexity;
}

// Every rule of the build: one per language in registry order, then the two of the run.
Json rules() {
  Json all = Json::array();
  // The iteration order of language_ids() fixes each complexity rule's position, which results
  // cite as ruleIndex through go_rule(); reordering the registry shifts every index, including
  // those of the two rules appended below.
  for (std::string_view id : language_ids()) {
    const std::string language(id);
    all.push_back(complexity_rule(
        "cognitive-complexity/" + language, language,
        "A " + language + " unit is harder to follow than its threshold allows",
        "Scores every " + language +
            " function, method and function literal by how hard its control flow is to follow "
            "(branches, nesting, else-if chains, runs of boolean operators, labelled jumps, "
            "recursion) and reports the units whose score is above their threshold."));
  }
  // Appended right after the language rules, so its index equals the number of languages, which is
  // what loose_rule() returns.
  all.push_back(rule("loose-baseline-entry", "LooseBaselineEntry", "warning",
                     "A baseline entry accepts more complexity than the code has",
                     "A baseline entry whose unit is gone, suppressed, no longer over its "
                     "threshold or scoring below the recorded score would let the unit grow back "
                     "unnoticed.",
                     "Tighten the baseline with --write-baseline over the whole workspace."));
  // Last rule, one past loose-baseline-entry, matching unused_rule(); its default level is note,
  // against warning for the loose entry and error for complexity.
  all.push_back(rule("unused-marker", "UnusedMarker", "note",
                     "A suppression marker that suppresses nothing",
                     "A marker comment with a reason on a unit that is not over its threshold, or "
                     "a marker comment that belongs to no unit, would hide the unit's next "
                     "regression.",
                     "Remove the marker, or move it next to the unit it is meant for."));
  return all;
}

// The indexes of the rules above that results refer to.
int go_rule() {
  // Position of "go" in registry order, the same position rules() gave the Go complexity rule;
  // with ids {"php", "go"} it would be 1.
  const std::vector<std::string_view> ids = language_ids();
  return static_cast<int>(std::find(ids.begin(), ids.end(), "go") - ids.begin());
}
int loose_rule() {
  // The complexity rules fill indexes 0 to count-1, so the count is the index of
  // loose-baseline-entry; unused-marker follows at count+1.
  return static_cast<int>(language_ids().size());
}
int unused_rule() {
  return loose_rule() + 1;
}

// Builds a SARIF location whose URI is resolved against %SRCROOT%, the base that log() declares in
// originalUriBaseIds. The URI is passed through unchanged, so callers supply it already
// percent-encoded.
Json place(const std::string& uri, int line, std::optional<int> end_line = std::nullopt) {
  Json region = {{"startLine", line}};
  // endLine appears only when given, so single-line places such as related increments and
  // notifications carry startLine alone.
  if (end_line) region["endLine"] = *end_line;
  return Json{
      {"physicalLocation",
       {{"artifactLocation", {{"uri", uri}, {"uriBaseId", "%SRCROOT%"}}}, {"region", region}}}};
}

// One result about a Go unit.
struct Unit {
  // Scenarios fill this struct positionally as well as by designated initialisers, so brace lists
  // map onto this field order: uri, line, end_line, name, score, threshold, level, message,
  // suppression.
  std::string uri;
  int line;
  int end_line;
  std::string name;
  int score;
  // Default threshold 15; the stdin scenario passes 10 and the explain scenario 3, to match their
  // config file or --over.
  int threshold = 15;
  std::string level = "error";
  std::string message = "";  // default: over the threshold, or not over it for a note
  // Null means the result gets no "suppressions" key at all; any other value becomes the single
  // element of that array.
  Json suppression = nullptr;
  std::vector<std::pair<int, std::string>> increments = {};  // line, message
  // Reported in properties; "root" unless the scenario's domains config puts the file elsewhere,
  // as "svc/api" in the encoded-URI case.
  std::string domain = "root";
  std::string print = "";  // the fingerprint's path, when the URI is encoded
};

// Builds the expected result for one Go unit. The ruleId is fixed to cognitive-complexity/go, so
// units of other languages can't be expressed with it.
Json unit_result(const Unit& u) {
  const std::string score = std::to_string(u.score);
  const std::string threshold = std::to_string(u.threshold);
  std::string message = u.message;
  // With no explicit message the text is derived: big at 16 with threshold 15 gives "big scores
  // 16, over the threshold of 15", and a note for small at 3 gives "small scores 3, not over its
  // threshold of 15". The note wording is chosen only when level is exactly "note".
  if (message.empty()) {
    message = u.name + " scores " + score +
              (u.level == "note" ? ", not over its threshold of " : ", over the threshold of ") +
              threshold;
  }
  Json location = place(u.uri, u.line, u.end_line);
  // The unit's name doubles as its fully qualified name, with kind function, on the same location
  // that carries the line span.
  location["logicalLocations"] = {{{"fullyQualifiedName", u.name}, {"kind", "function"}}};
  Json result = {{"ruleId", "cognitive-complexity/go"},
                 {"ruleIndex", go_rule()},
                 {"level", u.level},
                 {"message", text(message)},
                 {"locations", {location}}};
  // Each --explain increment becomes a related location in list order; the key is left out
  // entirely when there are none.
  if (!u.increments.empty()) {
    Json related = Json::array();
    for (const auto& [line, words] : u.increments) {
      Json increment = place(u.uri, line);
      increment["id"] = related.size() + 1;
      increment["message"] = text(words);
      related.push_back(increment);
    }
    result["relatedLocations"] = related;
  }
  // The fingerprint is path:name, where the path is print when set. For example, the encoded
  // scenario's URI "svc/api/a%20b%25%23.go" still fingerprints as "svc/api/a b%#.go:big".
  result["partialFingerprints"] = {
      {"marloxUnit/v1", (u.print.empty() ? u.uri : u.print) + ":" + u.name}};
  if (!u.suppression.is_null()) result["suppressions"] = {u.suppression};
  // Set last, so properties (score, threshold, domain) close each result after any suppressions.
  result["properties"] = {{"score", u.score}, {"threshold", u.threshold}, {"domain", u.domain}};
  return result;
}

// Every suppression here has status accepted. Scenarios use kind inSource with the marker's
// reason, and kind external with "baselined at N" for baseline entries.
Json suppressed_by(const std::string& kind, const std::string& justification) {
  return Json{{"kind", kind}, {"status", "accepted"}, {"justification", justification}};
}

Json loose_result(const std::string& uri, const std::string& message, const std::string& print,
                  const std::string& reason, bool strict) {
  return Json{{"ruleId", "loose-baseline-entry"},
              {"ruleIndex", loose_rule()},
              {"level", "warning"},
              {"message", text(message)},
              {"locations", {place(uri, 1)}},
              {"partialFingerprints", {{"marloxLooseEntry/v1", print}}},
              {"properties", {{"reason", reason}, {"strict", strict}}}};
}

Json unused_result(const std::string& uri, int line, const std::string& message,
                   const std::string& print, const std::string& kind, bool strict) {
  return Json{{"ruleId", "unused-marker"},
              {"ruleIndex", unused_rule()},
              {"level", "note"},
              {"message", text(message)},
              {"locations", {place(uri, line)}},
              {"partialFingerprints", {{"marloxUnusedMarker/v1", print}}},
              {"properties", {{"kind", kind}, {"strict", strict}}}};
}

// Builds a tool execution notification. It gets a location only when a file and line are given, so
// run-wide messages such as the UTF-8 warning or an unknown domain have none.
Json notification(const std::string& level, const std::string& message,
                  std::optional<std::pair<std::string, int>> where = std::nullopt) {
  Json note = {{"level", level}, {"message", text(message)}};
  if (where) note["locations"] = {place(where->first, where->second)};
  return note;
}

// The whole log, as the program prints it; "{root}" stands for the workspace root.
std::string log(const std::vector<Json>& results, const std::vector<Json>& notes = {},
                bool successful = true) {
  Json invocation = {{"executionSuccessful", successful}};
  // The notifications key is left out, not emptied, when a run reports nothing.
  if (!notes.empty()) invocation["toolExecutionNotifications"] = notes;
  Json run = {{"tool",
               {{"driver",
                 {{"name", "marlox-lint"},
                  {"version", "0.5.0"},
                  {"semanticVersion", "0.5.0"},
                  {"rules", rules()}}}}},
              {"invocations", {invocation}},
              {"originalUriBaseIds", {{"%SRCROOT%", {{"uri", "file://{root}/"}}}}}};
  // A failed run has no "results" key at all, while a successful run with no findings has
  // "results": [], as in clean_run.
  if (successful) run["results"] = results;
  Json document = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                   {"version", "2.1.0"},
                   {"runs", {run}}};
  // Two-space indentation and a final newline: the exact bytes expected on standard output.
  return document.dump(2) + "\n";
}

// Reused where big scores 16, one over the default threshold of 15, and small scores 3, under it.
const std::string BIG_AND_SMALL =
    go_file({go_func("big", 16), go_func("small", 3)});  // big 3-20, small 22-26
// Summary expected on standard error for a single breach; its leading newline separates it from
// any warnings printed before it.
const std::string ONE_BREACH = "\n1 unit(s) over the threshold\n";
const std::string UNREADABLE =
    "the parser could not read the code here (1 place(s) in the file); units from here on may "
    "be missing or scored with their neighbours";
const std::string MISSING_REASON =
    "`marlox-lint-ignore` needs a reason, e.g. `// marlox-lint-ignore: why this has to stay "
    "complex` \u2014 ignoring it and reporting big";

// Built on first use: the language ids are not known during static initialisation.
const std::vector<Scenario>& scenarios() {
  // Built once on the first call and shared by the parameterised tests and the validation test.
  // Expected results follow the program's order, not source order: grown, marked, kept in the
  // accepted-units case.
  static const std::vector<Scenario> list = {
      Scenario{.name = "clean_run",
               .files = {{"a.go", go_file({go_func("small", 3)})}},
               .args = {"--format", "sarif"},
               .out = log({})},
      Scenario{.name = "breach_without_all_lists_no_note",
               .files = {{"a.go", BIG_AND_SMALL}},
               .args = {"--format", "sarif"},
               .out = log({unit_result({"a.go", 3, 20, "big", 16})}),
               .err = ONE_BREACH,
               .status = 1},
      Scenario{.name = "all_lists_units_under_the_threshold_as_notes",
               .files = {{"a.go", BIG_AND_SMALL}},
               .args = {"--format", "sarif", "--all"},
               .out = log({unit_result({"a.go", 3, 20, "big", 16}),
                           unit_result({"a.go", 22, 26, "small", 3, 15, "note"})}),
               .err = ONE_BREACH,
               .status = 1},
      Scenario{
          .name = "accepted_units_carry_suppressions",
          .files = {{"a.go", go_file({go_func("kept", 17), go_func("grown", 19),
                                      "// marlox-lint-ignore: table\n" + go_func("marked", 18)})},
                    {".marlox-lint-baseline.json",
                     baseline_text({{"a.go", {{"grown", 17}, {"kept", 17}}}})}},
          .args = {"--format", "sarif"},
          // kept 3-21, grown 23-43, marked 46-65 (its marker on 45)
          .out = log({unit_result({"a.go", 23, 43, "grown", 19, 15, "error",
                                   "grown scores 19, above its baselined 17"}),
                      unit_result({"a.go", 46, 65, "marked", 18, 15, "error", "",
                                   suppressed_by("inSource", "table")}),
                      unit_result({"a.go", 3, 21, "kept", 17, 15, "error", "",
                                   suppressed_by("external", "baselined at 17")})}),
          .err = "\n1 unit(s) over the threshold, 1 accepted by a baseline\n",
          .status = 1},
      Scenario{
          .name = "explain_gives_increments_as_related_locations",
          .files = {{"a.go",
                     "package p\n\nfunc f(x int) {\n\tif x > 0 {\n\t\tif x > 1 && "
                     "x < 9 {}\n\t}\n}\n"}},
          .args = {"--format", "sarif", "--over", "3", "--explain"},
          .out = log({unit_result(
              {.uri = "a.go",
               .line = 3,
               .end_line = 7,
               .name = "f",
               .score = 4,
               .threshold = 3,
               .increments = {{4, "+1 if"}, {5, "+2 if (nesting 1)"}, {5, "+1 && sequence"}}})}),
          .err = ONE_BREACH,
          .status = 1},
      Scenario{
          .name = "loose_entries_are_warnings_on_the_baseline_file",
          .files = {{"a.go", BIG_AND_SMALL},
                    {".marlox-lint-baseline.json",
                     baseline_text({{"a.go", {{"big", 16}, {"gone", 20}}}})}},
          .args = {"--format", "sarif", "--strict-baseline"},
          .out = log({unit_result({"a.go", 3, 20, "big", 16, 15, "error", "",
                                   suppressed_by("external", "baselined at 16")}),
                      loose_result(".marlox-lint-baseline.json",
                                   "root: a.go: gone is baselined at 20 but matched nothing in "
                                   "this scan",
                                   ".marlox-lint-baseline.json:a.go:gone", "unmatched", true)}),
          .err = "root: a.go: gone is baselined at 20 but matched nothing in this scan\n\n"
                 "1 entr(ies) of a strict baseline looser than the code; tighten them with "
                 "--write-baseline over the whole workspace, with this run's other flags\n",
          .status = 1},
      Scenario{.name = "unused_markers_are_notes",
               .files = {{"a.go", go_file({"// marlox-lint-ignore: was big\n" + go_func("small", 3),
                                           "func f() {\n\t// marlox-lint-ignore: lost\n}\n"})}},
               .args = {"--format", "sarif", "--report-unused-markers"},
               .out = log({unused_result("a.go", 4,
                                         "`marlox-lint-ignore` on small suppresses nothing: it "
                                         "scores 3, not over its threshold of 15",
                                         "a.go:small", "not_over_threshold", false),
                           unused_result("a.go", 11,
                                         "`marlox-lint-ignore` attaches to no unit and suppresses "
                                         "nothing",
                                         "a.go:line 11", "unattached", false)}),
               .err = "a.go:4: `marlox-lint-ignore` on small suppresses nothing: it scores 3, not "
                      "over its threshold of 15\n"
                      "a.go:11: `marlox-lint-ignore` attaches to no unit and suppresses nothing\n"},
      Scenario{.name = "warnings_become_notifications",
               .files = {{"a.go",
                          go_file({"// marlox-lint-ignore\n" + go_func("big", 16)}) + "// \xff\n"}},
               .args = {"--format", "sarif"},
               .out = log({unit_result({"a.go", 4, 21, "big", 16})},
                          {notification("warning",
                                        "a.go: not valid UTF-8, undecodable bytes were replaced"),
                           notification("warning", MISSING_REASON, {{"a.go", 4}})}),
               .err = "a.go: not valid UTF-8, undecodable bytes were replaced\na.go:4: " +
                      MISSING_REASON + "\n" + ONE_BREACH,
               .status = 1},
      Scenario{.name = "unreadable_code_is_a_notification_at_its_place",
               .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                         {"svc/api/a.go", "package p\n\nvar x = @\n"}},
               .args = {"--format", "sarif", "svc/api"},
               .out = log({}, {notification("warning", UNREADABLE, {{"svc/api/a.go", 3}})}),
               .err = "svc/api/a.go:3:1: " + UNREADABLE + "\n"},
      Scenario{.name = "run_error_still_gives_a_log",
               .files = {{"a.go", BIG_AND_SMALL}},
               .args = {"--format", "sarif", "--domain", "nope"},
               .out = log({}, {notification("error", "no domain named `nope`")}, false),
               .err = "no domain named `nope`\n",
               .status = 1},
      Scenario{.name = "uris_are_relative_to_the_workspace_root_and_encoded",
               .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                         {"svc/api/a b%#.go", go_file({go_func("big", 16)})}},
               .args = {"--format", "sarif", "svc"},
               .out = log({unit_result({.uri = "svc/api/a%20b%25%23.go",
                                        .line = 3,
                                        .end_line = 20,
                                        .name = "big",
                                        .score = 16,
                                        .domain = "svc/api",
                                        .print = "svc/api/a b%#.go"})}),
               .err = ONE_BREACH,
               .status = 1,
               .cwd = ""},
      Scenario{.name = "stdin_buffer",
               .files = {{"marlox-lint.toml", "threshold = 10\n"}},
               .args = {"--format", "sarif", "--stdin", "--stdin-path", "./src/buf.go"},
               .out = log({unit_result({"src/buf.go", 3, 20, "big", 16, 10})}),
               .err = ONE_BREACH,
               .status = 1,
               .stdin_bytes = go_file({go_func("big", 16)})},
  };
  return list;
}

// Fixture with no state of its own; each parameter is one Scenario.
class SarifReport : public testing::TestWithParam<Scenario> {};

TEST_P(SarifReport, WritesThisLog) {
  check_scenario(GetParam());
}

// Each scenario becomes a test of its own, named by scenario_name.
INSTANTIATE_TEST_SUITE_P(Scenarios, SarifReport, testing::ValuesIn(scenarios()), scenario_name);

// One validator run over the logs of every scenario: it starts slowly.
TEST(SarifValidation, MultitoolAcceptsEveryLog) {
  // Logs go to a scratch directory, one file per scenario named after it, so a validator finding
  // can be traced back to its scenario by file name.
  ScratchDir logs;
  std::vector<fs::path> files;
  for (const Scenario& scenario : scenarios()) {
    // run_scenario produces each log anew here, and only its standard output, the SARIF log, is
    // written out.
    logs.write(scenario.name + ".sarif", run_scenario(scenario).out);
    files.push_back(logs.root() / (scenario.name + ".sarif"));
  }
  // All files go to a single validator call, so its slow start is paid once for every scenario.
  expect_valid_sarif(files);
}

}  // namespace
}  // namespace marlox::e2e
