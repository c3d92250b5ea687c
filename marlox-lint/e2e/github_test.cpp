// The GitHub format end to end: annotations on standard output, run messages as
// annotations on standard error, paths relative to GITHUB_WORKSPACE, escaping, the cap.

#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

const std::string BIG = go_file({go_func("big", 16)});  // big: line 3, score 16
// The summary on standard error after exactly one breach. Its leading newline leaves a blank line
// after any earlier message, as in the marker scenario, where a warning comes first.
const std::string ONE_BREACH = "\n1 unit(s) over the threshold\n";
// Without GITHUB_WORKSPACE the file is the display path itself; run from the workspace
// root with GITHUB_WORKSPACE there, the path relative to it is the same text.
const std::string BIG_ERROR =
    "::error file=a.go,line=3,title=marlox-lint::a.go:3: big scores 16, over the threshold "
    "of 15\n";
// The tail of the strict-baseline summary. The strict scenario appends it after its own lead-in,
// while the lenient-baseline scenario expects nothing on standard error.
const std::string TIGHTEN =
    "tighten them with --write-baseline over the whole workspace, with this run's other flags\n";

// `count` functions f0, f1, ... of score 2, five lines apart from line 3; with --over 1
// each is a breach.
std::string many_functions(int count) {
  std::string text = "package p\n";
  for (int i = 0; i < count; ++i) text += "\n" + go_func("f" + std::to_string(i), 2);
  // The text ends with the last function's closing brace and newline, with no trailing blank line.
  return text;
}

// The standard output expected from many_functions(count) under --over 1: one error annotation per
// function, in file order.
std::string many_errors(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string line = std::to_string(3 + 5 * i);
    // a.go holds no character that needs escaping, so the file property and the message carry the
    // same path text.
    text += "::error file=a.go,line=" + line + ",title=marlox-lint::a.go:" + line + ": f" +
            std::to_string(i) + " scores 2, over the threshold of 1\n";
  }
  return text;
}

// These scenarios pin the path rules. With GITHUB_WORKSPACE unset or empty, the display path is
// written as it stands, even when absolute. When it is set, a file below it is named relative to
// it, whatever the working directory or the form of the path argument. A file outside it gets an
// annotation with neither file nor line: only the title and a message holding the display path.
class GithubReport : public testing::TestWithParam<Scenario> {};

// TEST_P runs once for each value in the list below. Each run uses a fresh scratch workspace, so
// no scenario sees another's files.
TEST_P(GithubReport, SaysExactlyThis) {
  // check_scenario replaces {root} in every expected text with the workspace root. It then
  // compares standard output, standard error, the exit status and any files listed as left behind.
  check_scenario(GetParam());
}

// The file property escapes percent, colon, comma and newline, while the message escapes only
// percent and newline. Eleven errors add a notice about the cap of ten on standard error, and ten
// do not. A run error gives one annotation on standard error and nothing on standard output. A
// scan warning about bytes that are not UTF-8 stays plain text, with its percent escaped.
// scenario_name names each test after its scenario, so names must be unique and use only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, GithubReport,
    testing::Values(
        Scenario{.name = "without_github_workspace_the_path_is_kept",
                 .files = {{"a.go", BIG}},
                 .args = {"--format", "github"},
                 .out = BIG_ERROR,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "github_workspace_at_the_checkout",
                 .files = {{"src/a.go", BIG}},
                 .args = {"--format", "github"},
                 .out = "::error file=src/a.go,line=3,title=marlox-lint::src/a.go:3: big scores "
                        "16, over the threshold of 15\n",
                 .err = ONE_BREACH,
                 .status = 1,
                 .cwd = "src",
                 .env = {{"GITHUB_WORKSPACE", "{root}"}}},
        Scenario{.name = "relative_display_path_is_resolved_against_github_workspace",
                 .files = {{"a.go", BIG}, {"sub/keep", ""}},
                 .args = {"--format", "github", ".."},
                 .out = BIG_ERROR,
                 .err = ONE_BREACH,
                 .status = 1,
                 .cwd = "sub",
                 .env = {{"GITHUB_WORKSPACE", "{root}"}}},
        Scenario{.name = "absolute_display_path_below_github_workspace",
                 .files = {{"a.go", BIG}},
                 .args = {"--format", "github", "{root}"},
                 .out = BIG_ERROR,
                 .err = ONE_BREACH,
                 .status = 1,
                 .env = {{"GITHUB_WORKSPACE", "{root}"}}},
        Scenario{.name = "absolute_display_path_without_github_workspace",
                 .files = {{"a.go", BIG}},
                 .args = {"--format", "github", "{root}"},
                 .out = "::error file={root}/a.go,line=3,title=marlox-lint::{root}/a.go:3: big "
                        "scores 16, over the threshold of 15\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "relative_display_path_outside_github_workspace",
                 .files = {{"a.go", BIG}, {"sub/keep", ""}},
                 .args = {"--format", "github", ".."},
                 .out = "::error title=marlox-lint::../a.go:3: big scores 16, over the threshold "
                        "of 15\n",
                 .err = ONE_BREACH,
                 .status = 1,
                 .cwd = "sub",
                 .env = {{"GITHUB_WORKSPACE", "{root}/sub"}}},
        Scenario{.name = "github_workspace_elsewhere_gives_no_file",
                 .files = {{"a.go", BIG}, {"other/keep", ""}},
                 .args = {"--format", "github"},
                 .out = "::error title=marlox-lint::a.go:3: big scores 16, over the threshold "
                        "of 15\n",
                 .err = ONE_BREACH,
                 .status = 1,
                 .env = {{"GITHUB_WORKSPACE", "{root}/other"}}},
        Scenario{.name = "empty_github_workspace_counts_as_unset",
                 .files = {{"a.go", BIG}},
                 .args = {"--format", "github"},
                 .out = BIG_ERROR,
                 .err = ONE_BREACH,
                 .status = 1,
                 .env = {{"GITHUB_WORKSPACE", ""}}},
        Scenario{
            .name = "baselined_breach_names_its_recorded_score",
            .files = {{"a.go", BIG},
                      {".marlox-lint-baseline.json", baseline_text({{"a.go", {{"big", 10}}}})}},
            .args = {"--format", "github"},
            .out = "::error file=a.go,line=3,title=marlox-lint::a.go:3: big scores 16, above "
                   "its baselined 10\n",
            .err = ONE_BREACH,
            .status = 1},
        Scenario{.name = "file_names_are_escaped",
                 .files = {{"100%.go", go_file({go_func("percent", 16)})},
                           {"a:b,c.go", go_file({go_func("colon", 16)})},
                           {"x\ny.go", go_file({go_func("newline", 16)})}},
                 .args = {"--format", "github"},
                 .out = "::error file=100%25.go,line=3,title=marlox-lint::100%25.go:3: "
                        "percent scores 16, over the threshold of 15\n"
                        "::error file=a%3Ab%2Cc.go,line=3,title=marlox-lint::a:b,c.go:3: "
                        "colon scores 16, over the threshold of 15\n"
                        "::error file=x%0Ay.go,line=3,title=marlox-lint::x%0Ay.go:3: "
                        "newline scores 16, over the threshold of 15\n",
                 .err = "\n3 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "eleven_errors_draw_the_cap_notice",
                 .files = {{"a.go", many_functions(11)}},
                 .args = {"--format", "github", "--over", "1"},
                 .out = many_errors(11),
                 .err = "\n11 unit(s) over the threshold\n::notice title=marlox-lint::GitHub "
                        "annotates at most 10 errors per step; all 11 are listed in the log\n",
                 .status = 1},
        Scenario{.name = "ten_errors_draw_no_notice",
                 .files = {{"a.go", many_functions(10)}},
                 .args = {"--format", "github", "--over", "1"},
                 .out = many_errors(10),
                 .err = "\n10 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "run_error_is_one_annotation",
                 .files = {{"a.go", BIG}},
                 .args = {"--format", "github", "--domain", "nope"},
                 .err = "::error title=marlox-lint::no domain named `nope`\n",
                 .status = 1},
        Scenario{.name = "workspace_warning_is_an_annotation_without_a_file",
                 .files = {{"marlox-lint.toml", "[goo]\nthreshold = 3\n"},
                           {"a.go", go_file({go_func("small", 3)})}},
                 .args = {"--format", "github"},
                 .err = "::warning title=marlox-lint::{root}/marlox-lint.toml: unknown language "
                        "section `[goo]`, ignoring; did you mean `[go]`?\n"},
        Scenario{.name = "marker_without_reason_is_a_warning_annotation",
                 .files = {{"a.go", go_file({"// marlox-lint-ignore\n" + go_func("big", 16)})}},
                 .args = {"--format", "github"},
                 .out = "::error file=a.go,line=4,title=marlox-lint::a.go:4: big scores 16, over "
                        "the threshold of 15\n",
                 .err = "::warning file=a.go,line=4,title=marlox-lint::a.go:4: "
                        "`marlox-lint-ignore` needs a reason, e.g. `// marlox-lint-ignore: why "
                        "this has to stay complex` \u2014 ignoring it and reporting big\n" +
                        ONE_BREACH,
                 .status = 1},
        Scenario{.name = "scan_warning_is_escaped_data_without_annotation",
                 .files = {{"50%.go", go_file({go_func("small", 3)}) + "// \xfe\n"}},
                 .args = {"--format", "github"},
                 .err = "50%25.go: not valid UTF-8, undecodable bytes were replaced\n"},
        Scenario{
            .name = "strict_loose_entries_follow_the_breaches_as_errors",
            .files = {{"a.go", BIG},
                      {".marlox-lint-baseline.json", baseline_text({{"b.go", {{"gone", 20}}}})}},
            .args = {"--format", "github", "--strict-baseline"},
            .out = BIG_ERROR +
                   "::error file=.marlox-lint-baseline.json,line=1,title=marlox-lint::root: "
                   "b.go: gone is baselined at 20 but matched nothing in this scan\n",
            .err = ONE_BREACH +
                   "1 entr(ies) of a strict baseline looser than the code; once nothing else "
                   "fails, " +
                   TIGHTEN,
            .status = 1,
            .env = {{"GITHUB_WORKSPACE", "{root}"}}},
        Scenario{
            .name = "loose_entries_of_a_lenient_baseline_are_warnings",
            .files = {{"a.go", go_file({go_func("small", 3)})},
                      {".marlox-lint-baseline.json", baseline_text({{"b.go", {{"gone", 20}}}})}},
            .args = {"--format", "github"},
            .out = "::warning file={root}/.marlox-lint-baseline.json,line=1,title=marlox-lint"
                   "::root: b.go: gone is baselined at 20 but matched nothing in this scan\n"}),
    scenario_name);

}  // namespace
}  // namespace marlox::e2e
