// The GitLab Code Quality format end to end: the exact report of each run, every report
// accepted by the schema of GitLab's documented fields with fingerprints unique, and
// fingerprints that later releases keep.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ci_formats.h"
#include "harness.h"
#include "marlox-base/hash.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// The digest of an identity; the second and later units of one identity in a file add
// their place among them.
std::string fingerprint(const std::string& identity, int ordinal = 1) {
  // The first unit of an identity keeps the digest of the identity alone. Adding a second unit of
  // the same name therefore leaves the first one's fingerprint unchanged.
  if (ordinal == 1) return hash128({identity}).hex();
  // Later units hash the ordinal as a second part. The second f in a.go digests the parts
  // "marloxUnit/v1:a.go:f" and "2".
  return hash128({identity, std::to_string(ordinal)}).hex();
}

// One expected Code Quality issue. The defaults describe a complexity breach of a Go unit in a.go,
// and scenarios override fields with designated initializers, which C++ requires in declaration
// order.
struct Issue {
  std::string description;
  int line;
  // Left empty for one-line issues such as loose baseline entries and unused markers. issue() then
  // writes no "end" key.
  std::optional<int> end_line = std::nullopt;
  // In these scenarios it is one of info, minor, major, critical or blocker, chosen by how far the
  // score exceeds the threshold.
  std::string severity;
  std::string identity;  // with the name of its kind: "marloxUnit/v1:a.go:big"
  std::string check = "cognitive-complexity/go";
  std::string path = "a.go";
  // The unit's place among units of the same identity in one file, counted by line from 1. It is
  // passed on to fingerprint().
  int ordinal = 1;
  // Markdown of the score's increments, as --explain gives them. An empty body means the issue
  // gets no "content" object at all.
  std::string body = "";
  // Run warnings such as unreadable code use "Bug Risk" instead.
  std::string category = "Complexity";
};

// Builds the object key by key in the order the program writes them. ordered_json keeps insertion
// order and reports are compared as exact text, so moving a step here changes the expected bytes.
Json issue(const Issue& i) {
  // "begin" is inserted first, so an end line, when present, follows it inside "lines".
  Json lines = {{"begin", i.line}};
  if (i.end_line) lines["end"] = *i.end_line;
  Json object = {{"type", "issue"}, {"check_name", i.check}, {"description", i.description}};
  // Only issues with a body get a content object, placed between the description and the
  // categories.
  if (!i.body.empty()) object["content"] = {{"body", i.body}};
  // GitLab's categories field is an array, here always of one entry.
  object["categories"] = {i.category};
  object["location"] = {{"path", i.path}, {"lines", lines}};
  object["severity"] = i.severity;
  // Computed from identity and ordinal rather than written out, so each scenario also checks how
  // fingerprints are derived.
  object["fingerprint"] = fingerprint(i.identity, i.ordinal);
  object["engine_name"] = "marlox-lint";
  return object;
}

// A breach of a Go unit in a.go at its threshold of 15.
Issue breach(const std::string& name, int score, int line, std::string severity) {
  return {name + " scores " + std::to_string(score) + ", over the threshold of 15", line,
          line + score + 1, std::move(severity), "marloxUnit/v1:a.go:" + name};
}

// Reproduces the program's exact text: a two-space indent and a final newline. An empty list gives
// "[]\n", as clean_run expects.
std::string report(const std::vector<Issue>& issues) {
  Json list = Json::array();
  for (const Issue& i : issues) list.push_back(issue(i));
  // dump(2) puts no newline after the closing bracket, so one is added here.
  return list.dump(2) + "\n";
}

// A run warning's identity holds its path, line and this text. A change in the wording therefore
// also changes that issue's fingerprint.
const std::string UNREADABLE =
    "the parser could not read the code here (1 place(s) in the file); units from here on may "
    "be missing or scored with their neighbours";

// One list shared by the parameterized suite and the schema test. As a function-local static, it
// is built once, on first call.
const std::vector<Scenario>& scenarios() {
  // Expected reports list issues from the highest score down. In the severity scenario s17 comes
  // before s10, and under --all grown (19) leads while small (3) comes last. Loose entries, unused
  // markers and warnings appear only in scenarios of their own.
  static const std::vector<Scenario> list = {
      Scenario{.name = "clean_run",
               .files = {{"a.go", go_file({go_func("small", 3)})}},
               .args = {"--format", "gitlab"},
               .out = "[]\n"},
      // At a threshold of 8: up to 10 minor, up to 12 major, up to 16 critical, beyond blocker.
      Scenario{
          .name = "severity_grows_with_how_far_a_breach_exceeds_its_threshold",
          .files = {{"a.go", go_file({go_func("s10", 10), go_func("s11", 11), go_func("s13", 13),
                                      go_func("s16", 16), go_func("s17", 17)})}},
          .args = {"--format", "gitlab", "--over", "8"},
          .out = report({
              {"s17 scores 17, over the threshold of 8", 65, 83, "blocker",
               "marloxUnit/v1:a.go:s17"},
              {"s16 scores 16, over the threshold of 8", 46, 63, "critical",
               "marloxUnit/v1:a.go:s16"},
              {"s13 scores 13, over the threshold of 8", 30, 44, "critical",
               "marloxUnit/v1:a.go:s13"},
              {"s11 scores 11, over the threshold of 8", 16, 28, "major", "marloxUnit/v1:a.go:s11"},
              {"s10 scores 10, over the threshold of 8", 3, 14, "minor", "marloxUnit/v1:a.go:s10"},
          }),
          .err = "\n5 unit(s) over the threshold\n",
          .status = 1},
      Scenario{.name = "all_lists_every_other_unit_as_info_saying_why",
               .files = {{"a.go", go_file({go_func("kept", 17), go_func("grown", 19),
                                           "// marlox-lint-ignore: table\n" + go_func("marked", 18),
                                           go_func("small", 3)})},
                         {".marlox-lint-baseline.json",
                          baseline_text({{"a.go", {{"grown", 17}, {"kept", 17}}}})}},
               .args = {"--format", "gitlab", "--all"},
               // kept 3-21, grown 23-43, marked 46-65 (its marker on 45), small 67-71
               .out = report({
                   {"grown scores 19, above its baselined 17 and over the threshold of 15", 23, 43,
                    "major", "marloxUnit/v1:a.go:grown"},
                   {"marked scores 18, over the threshold of 15, accepted by its marker: table", 46,
                    65, "info", "marloxUnit/v1:a.go:marked"},
                   {"kept scores 17, over the threshold of 15, accepted by a baseline at 17", 3, 21,
                    "info", "marloxUnit/v1:a.go:kept"},
                   {"small scores 3, not over its threshold of 15", 67, 71, "info",
                    "marloxUnit/v1:a.go:small"},
               }),
               .err = "\n1 unit(s) over the threshold, 1 accepted by a baseline\n",
               .status = 1},
      Scenario{.name = "explain_gives_the_increments_as_markdown",
               .files = {{"a.go",
                          "package p\n\nfunc f(x int) {\n\tif x > 0 {\n\t\tif x > 1 && "
                          "x < 9 {}\n\t}\n}\n"}},
               .args = {"--format", "gitlab", "--over", "3", "--explain"},
               .out = report({{.description = "f scores 4, over the threshold of 3",
                               .line = 3,
                               .end_line = 7,
                               .severity = "major",
                               .identity = "marloxUnit/v1:a.go:f",
                               .body = "Increments of the score:\n\n"
                                       "- line 4, column 2: `+1 if`\n"
                                       "- line 5, column 3: `+2 if (nesting 1)`\n"
                                       "- line 5, column 12: `+1 && sequence`\n"}}),
               .err = "\n1 unit(s) over the threshold\n",
               .status = 1},
      // f 3-20 and f 22-40: the first by line keeps the plain identity's digest.
      Scenario{.name = "units_of_one_name_have_fingerprints_of_their_own",
               .files = {{"a.go", go_file({go_func("f", 16), go_func("f", 17)})}},
               .args = {"--format", "gitlab"},
               .out = report({{.description = "f scores 17, over the threshold of 15",
                               .line = 22,
                               .end_line = 40,
                               .severity = "minor",
                               .identity = "marloxUnit/v1:a.go:f",
                               .ordinal = 2},
                              breach("f", 16, 3, "minor")}),
               .err = "\n2 unit(s) over the threshold\n",
               .status = 1},
      Scenario{
          .name = "loose_entries_are_issues_of_the_baseline_file",
          .files = {{"a.go", go_file({go_func("big", 16)})},
                    {".marlox-lint-baseline.json",
                     baseline_text({{"a.go", {{"big", 16}, {"gone", 20}}}})}},
          .args = {"--format", "gitlab", "--strict-baseline"},
          .out = report({{.description = "root: a.go: gone is baselined at 20 but matched "
                                         "nothing in this scan",
                          .line = 1,
                          .severity = "major",
                          .identity = "marloxLooseEntry/v1:.marlox-lint-baseline.json:a.go:gone",
                          .check = "loose-baseline-entry",
                          .path = ".marlox-lint-baseline.json"}}),
          .err = "root: a.go: gone is baselined at 20 but matched nothing in this scan\n\n"
                 "1 entr(ies) of a strict baseline looser than the code; tighten them with "
                 "--write-baseline over the whole workspace, with this run's other flags\n",
          .status = 1},
      Scenario{
          .name = "unused_markers_and_unreadable_code",
          .files = {{"a.go", go_file({"// marlox-lint-ignore: was big\n" + go_func("small", 3),
                                      "func f() {\n\t// marlox-lint-ignore: lost\n}\n"})},
                    {"b.go", "package p\n\nvar x = @\n"}},
          .args = {"--format", "gitlab", "--report-unused-markers"},
          .out = report(
              {{.description = "`marlox-lint-ignore` on small suppresses nothing: it "
                               "scores 3, not over its threshold of 15",
                .line = 4,
                .severity = "minor",
                .identity = "marloxUnusedMarker/v1:a.go:small",
                .check = "unused-marker"},
               {.description = "`marlox-lint-ignore` attaches to no unit and suppresses nothing",
                .line = 11,
                .severity = "minor",
                .identity = "marloxUnusedMarker/v1:a.go:line 11",
                .check = "unused-marker"},
               {.description = UNREADABLE,
                .line = 3,
                .severity = "minor",
                .identity = "marloxWarning/v1:b.go:3:" + UNREADABLE,
                .check = "run-warning",
                .path = "b.go",
                .category = "Bug Risk"}}),
          .err = "b.go:3:1: " + UNREADABLE +
                 "\na.go:4: `marlox-lint-ignore` on small suppresses nothing: it scores 3, not "
                 "over its threshold of 15\n"
                 "a.go:11: `marlox-lint-ignore` attaches to no unit and suppresses nothing\n"},
      // The path is relative to the workspace root, whatever the domain; JSON keeps every
      // byte of the names but the one that is not UTF-8, which the finding's key, and so
      // its identity, has replaced already.
      Scenario{.name = "hostile_names",
               .files = kHostileFiles,
               .args = {"--format", "gitlab", "--over", "0", "svc"},
               .out = report({{.description = "big scores 1, over the threshold of 0",
                               .line = 3,
                               .end_line = 5,
                               .severity = "blocker",
                               .identity = "marloxUnit/v1:" + kHostileJsonPath + ":big",
                               .path = kHostileJsonPath},
                              {.description = kHostileTsName + " scores 1, over the threshold of 0",
                               .line = 2,
                               .end_line = 4,
                               .severity = "blocker",
                               .identity = "marloxUnit/v1:svc/api/n.ts:" + kHostileTsName,
                               .check = "cognitive-complexity/typescript",
                               .path = "svc/api/n.ts"}}),
               .err = "\n2 unit(s) over the threshold\n",
               .status = 1},
  };
  return list;
}

class GitlabReport : public testing::TestWithParam<Scenario> {};

TEST_P(GitlabReport, WritesThisReport) {
  // Compares the report byte for byte, so key order, indentation and fingerprints all have to
  // match.
  check_scenario(GetParam());
}

// ValuesIn takes the values from the same static list that the schema test reads.
INSTANTIATE_TEST_SUITE_P(Scenarios, GitlabReport, testing::ValuesIn(scenarios()), scenario_name);

TEST(GitlabValidation, SchemaAcceptsEveryReport) {
  // The same scenarios go to expect_valid_reports with kGitlabSchema, so a scenario added above is
  // covered here without further code.
  expect_valid_reports(kGitlabSchema, scenarios());
}

// GitLab tells new issues from old ones by fingerprint: a release that changed them would
// show every issue of a project as new.
TEST(GitlabReport, FingerprintsStayTheSameAcrossReleases) {
  ScratchDir workspace;
  workspace.write("a.go", go_file({go_func("big", 16)}));
  // The working directory is the workspace root, so the path, and with it the identity, is a.go
  // with no directory part.
  const Outcome outcome = run_linter({.args = {"--format", "gitlab"}, .cwd = workspace.root()});
  // A stored digest rather than a call to fingerprint(). If hash128 or the identity text changed,
  // fingerprint() would change along with them, and only this literal would catch it.
  EXPECT_EQ(Json::parse(outcome.out)[0]["fingerprint"], "d349756582a3373dc753340532870442");
}

}  // namespace
}  // namespace marlox::e2e
