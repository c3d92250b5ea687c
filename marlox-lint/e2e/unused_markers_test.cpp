// Markers that suppress nothing, end to end: off unless asked for, then warnings in text,
// annotations in github and an array in json, failing the run only under a strict baseline.

#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

// small (4-8) carries a marker with a reason but is not over its threshold; big (11-28)
// needs its marker; tiny (31-33) has a marker without reason, which suppresses nothing
// anyway and draws no report; the marker on line 34 belongs to no unit.
const std::string MARKED = go_file({"// marlox-lint-ignore: was big\n" + go_func("small", 3),
                                    "// marlox-lint-ignore: kept\n" + go_func("big", 16),
                                    "// marlox-lint-ignore\n" + go_func("tiny", 1)}) +
                           "// marlox-lint-ignore: left behind\n";

const std::string ON_SMALL =
    "a.go:4: `marlox-lint-ignore` on small suppresses nothing: it scores 3, not over its "
    "threshold of 15";
const std::string LEFT_BEHIND =
    "a.go:34: `marlox-lint-ignore` attaches to no unit and suppresses nothing";
// The warnings come in line order, one per line with a trailing newline. The text and json
// scenarios expect exactly this on standard error.
const std::string WARNINGS = ON_SMALL + "\n" + LEFT_BEHIND + "\n";
// The leading blank line separates the summary from the warnings above it. Its count of 2 matches
// the two warnings. Under the github format this summary is all that reaches standard error.
const std::string STRICT_SUMMARY =
    "\n2 marker(s) under a strict baseline suppress nothing; remove them\n";

// Turns a warning into the GitHub annotation the report prints on standard output. The message
// must start with the five characters "a.go:", because the line number is read from there up to
// the next colon.
std::string annotation(const std::string& level, const std::string& message) {
  // For ON_SMALL, find(':', 5) gives 6, so this takes one character from position 5: "4".
  const std::string line = message.substr(5, message.find(':', 5) - 5);
  return "::" + level + " file=a.go,line=" + line + ",title=marlox-lint::" + message + "\n";
}

// Expected text of the array as it sits two spaces deep in the report object, members in the
// writer's order. The unattached marker has null name, score and threshold. strict is false in
// both entries because this scenario passes no --strict-baseline.
const std::string JSON_MARKERS =
    "  \"unused_markers\": [\n"
    "    {\n      \"path\": \"a.go\",\n      \"line\": 4,\n      \"kind\": "
    "\"not_over_threshold\",\n"
    "      \"name\": \"small\",\n      \"reason\": \"was big\",\n      \"score\": 3,\n"
    "      \"threshold\": 15,\n      \"domain\": \"root\",\n      \"strict\": false\n    },\n"
    "    {\n      \"path\": \"a.go\",\n      \"line\": 34,\n      \"kind\": \"unattached\",\n"
    "      \"name\": null,\n      \"reason\": \"left behind\",\n      \"score\": null,\n"
    "      \"threshold\": null,\n      \"domain\": \"root\",\n      \"strict\": false\n    }\n"
    "  ]\n";

// Rebuilds the report's thresholds object: language ids sorted as the writer sorts them, each at
// 15, four spaces deep. Since text starts as "{", the size test adds a comma before every entry
// but the first.
std::string json_thresholds() {
  std::vector<std::string_view> ids = language_ids();
  std::sort(ids.begin(), ids.end());
  std::string text = "{";
  for (std::string_view id : ids) {
    text += std::string(text.size() > 1 ? "," : "") + "\n    \"" + std::string(id) + "\": 15";
  }
  return text + "\n  }";
}

// Parameterised fixture: each Scenario below is run and compared by check_scenario.
class UnusedMarkers : public testing::TestWithParam<Scenario> {};

TEST_P(UnusedMarkers, SaysExactlyThis) {
  check_scenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, UnusedMarkers,
    testing::Values(
        Scenario{.name = "off_by_default", .files = {{"a.go", MARKED}}},
        Scenario{.name = "text_warns_on_standard_error",
                 .files = {{"a.go", MARKED}},
                 .args = {"--report-unused-markers"},
                 .err = WARNINGS},
        Scenario{
            .name = "configuration_key",
            .files = {{"marlox-lint.toml", "report-unused-markers = true\n"}, {"a.go", MARKED}},
            .err = WARNINGS},
        Scenario{
            .name = "strict_baseline_fails_the_run",
            .files = {{"marlox-lint.toml", "report-unused-markers = true\n"}, {"a.go", MARKED}},
            .args = {"--strict-baseline"},
            .err = WARNINGS + STRICT_SUMMARY,
            .status = 1},
        Scenario{.name = "github_annotates_warnings",
                 .files = {{"a.go", MARKED}},
                 .args = {"--format", "github", "--report-unused-markers"},
                 .out = annotation("warning", ON_SMALL) + annotation("warning", LEFT_BEHIND)},
        Scenario{.name = "github_annotates_errors_under_a_strict_baseline",
                 .files = {{"a.go", MARKED}},
                 .args = {"--format", "github", "--report-unused-markers", "--strict-baseline"},
                 .out = annotation("error", ON_SMALL) + annotation("error", LEFT_BEHIND),
                 .err = STRICT_SUMMARY,
                 .status = 1},
        Scenario{.name = "json_lists_them",
                 .files = {{"a.go", MARKED}},
                 .args = {"--format", "json", "--report-unused-markers"},
                 .out = "{\n  \"thresholds\": " + json_thresholds() +
                        ",\n  \"breaches\": 0,\n  \"findings\": [],\n  \"loose_entries\": [],\n" +
                        JSON_MARKERS + "}\n",
                 .err = WARNINGS},
        Scenario{.name = "only_domains_with_the_key_report",
                 .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                           {"svc/on/marlox-lint.toml", "report-unused-markers = true\n"},
                           {"svc/on/a.go", "package p\n// marlox-lint-ignore: stray\n"},
                           {"svc/off/a.go", "package p\n// marlox-lint-ignore: stray\n"}},
                 .err = "svc/on/a.go:2: `marlox-lint-ignore` attaches to no unit and suppresses "
                        "nothing\n"},
        Scenario{.name = "marker_between_an_annotation_and_its_declaration",
                 .files = {{"A.java",
                            "class A {\n    @Override\n    // marlox-lint-ignore: too late\n"
                            "    public void f(int x) {\n        if (x > 0) {}\n    }\n}\n"}},
                 .args = {"--report-unused-markers"},
                 .err = "A.java:3: `marlox-lint-ignore` attaches to no unit and suppresses "
                        "nothing\n"},
        Scenario{.name = "stdin_buffer",
                 .args = {"--stdin", "--stdin-path", "b.go", "--report-unused-markers"},
                 .err = "b.go:2: `marlox-lint-ignore` attaches to no unit and suppresses "
                        "nothing\n",
                 .stdin_bytes = "package p\n// marlox-lint-ignore: stray\n"}),
    scenario_name);

}  // namespace
}  // namespace marlox::e2e
