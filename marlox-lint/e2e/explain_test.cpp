// --explain end to end: the increments under each report line, in the JSON report, for an
// editor's buffer, and the format that cannot carry them.

#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// walk: line 3, score 9.
const std::string WALK =
    "package p\n"
    "\n"
    "func walk(n *Node, depth int) int {\n"
    "\tif n == nil {\n"
    "\t\treturn 0\n"
    "\t}\n"
    "\tfor _, c := range n.children {\n"
    "\t\tif c.ok && depth > 0 || c.root {\n"
    "\t\t\twalk(c, depth-1)\n"
    "\t\t} else if c.skip {\n"
    "\t\t\tcontinue\n"
    "\t\t} else {\n"
    "\t\t\tbreak\n"
    "\t\t}\n"
    "\t}\n"
    "\treturn 1\n"
    "}\n"
    "\n"
    "var ready = a && b\n";

const std::string WALK_EXPLAINED =
    "   9  src/a.go:3  walk\n"
    "        +1  src/a.go:4:2   if\n"
    "        +1  src/a.go:7:2   loop\n"
    "        +2  src/a.go:8:3   if (nesting 1)\n"
    "        +1  src/a.go:8:11  && sequence\n"
    "        +1  src/a.go:8:24  || sequence\n"
    "        +1  src/a.go:9:4   recursive call to walk\n"
    "        +1  src/a.go:10:5  else if\n"
    "        +1  src/a.go:12:5  else\n"
    "   1  src/a.go:1  <toplevel>\n"
    "        +1  src/a.go:19:15  && sequence\n";

// Because Json is ordered_json, key order is part of equality, so the keys are inserted in the
// order the report writes them.
Json increment(int line, int column, int value, int nesting, const char* kind) {
  return Json{{"line", line},
              {"column", column},
              {"increment", value},
              {"nesting", nesting},
              {"kind", kind}};
}

// Adds a key that only some kinds carry (operator for logical sequences, callee for recursion),
// after the common keys, so it compares as the last one.
Json with(Json object, const char* key, const char* value) {
  object[key] = value;
  return object;
}

// The increments of WALK_EXPLAINED in the JSON form, where kinds are identifiers such as
// logical_sequence, recursion and else_if.
const Json WALK_INCREMENTS = Json::array({
    increment(4, 2, 1, 0, "if"),
    increment(7, 2, 1, 0, "loop"),
    increment(8, 3, 2, 1, "if"),
    with(increment(8, 11, 1, 0, "logical_sequence"), "operator", "&&"),
    with(increment(8, 24, 1, 0, "logical_sequence"), "operator", "||"),
    with(increment(9, 4, 1, 0, "recursion"), "callee", "walk"),
    increment(10, 5, 1, 0, "else_if"),
    increment(12, 5, 1, 0, "else"),
});

class Explain : public testing::TestWithParam<Scenario> {};

TEST_P(Explain, SaysExactlyThis) {
  check_scenario(GetParam());
}

// With --over 8 only walk (9) is reported, so the expected text is WALK_EXPLAINED cut before the "
// 1  " line of <toplevel>, plus walk's extraction line, and status is 1. The github case matches
// err as a pattern; [\s\S]* accepts any remaining text, newlines included.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, Explain,
    testing::Values(
        Scenario{.name = "text_lists_increments_under_each_line",
                 .files = {},
                 .args = {"--explain", "--all", "--stdin", "--stdin-path", "src/a.go"},
                 .out = WALK_EXPLAINED,
                 .stdin_bytes = WALK},
        Scenario{.name = "text_explains_only_what_is_reported",
                 .files = {},
                 .args = {"--explain", "--over", "8", "--stdin", "--stdin-path", "src/a.go"},
                 .out = WALK_EXPLAINED.substr(0, WALK_EXPLAINED.find("   1  ")) +
                        "      extract lines 7-15 (the loop at 7): this unit 1, new function "
                        "7\n",
                 .err = "\n1 unit(s) over the threshold\n",
                 .status = 1,
                 .stdin_bytes = WALK},
        Scenario{.name = "github_cannot_carry_an_explanation",
                 .files = {{"a.go", WALK}},
                 .args = {"--explain", "--format", "github", "a.go"},
                 .err = "error: --explain cannot be combined with --format github\n[\\s\\S]*",
                 .status = 2,
                 .err_is_pattern = true}),
    scenario_name);

// Parsing with exceptions off returns a discarded value on bad output instead of throwing, so the
// test keeps going and the EXPECT records the text.
Json findings_of(const Outcome& outcome) {
  EXPECT_TRUE(Json::accept(outcome.out)) << outcome.out;
  return Json::parse(outcome.out, nullptr, false)["findings"];
}

TEST(ExplainJson, EditorBufferGetsEveryIncrement) {
  ScratchDir workspace;
  Invocation invocation;
  invocation.args = {"--explain", "--stdin", "--stdin-path", "src/a.go", "--format", "json"};
  invocation.cwd = workspace.root();
  invocation.stdin_bytes = WALK;
  // --all is pushed last so that pop_back below removes exactly it.
  invocation.args.push_back("--all");
  const Outcome outcome = run_linter(invocation);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  const Json findings = findings_of(outcome);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0]["name"], "walk");
  EXPECT_EQ(findings[0]["increments"], WALK_INCREMENTS);
  EXPECT_EQ(findings[1]["name"], "<toplevel>");
  EXPECT_EQ(findings[1]["increments"],
            Json::array({with(increment(19, 15, 1, 0, "logical_sequence"), "operator", "&&")}));

  // The breaches only, without --all: walk is not over 15, so nothing is listed.
  invocation.args.pop_back();
  // Without --all, only units over the threshold are listed, and walk at 9 is not over it.
  EXPECT_EQ(findings_of(run_linter(invocation)), Json::array());
}

TEST(ExplainJson, ScanOfFilesExplainsEveryListedUnitAndOnlyThen) {
  ScratchDir workspace;
  workspace.write("a.go", WALK);
  workspace.write("b.go", go_file({go_func("flat", 3)}));
  Invocation invocation;
  invocation.args = {"--all", "--format", "json", "."};
  invocation.cwd = workspace.root();

  const Json plain = findings_of(run_linter(invocation));
  // walk and <toplevel> from a.go and flat from b.go; walk comes first, as the check after the
  // loop relies on.
  ASSERT_EQ(plain.size(), 3u);
  for (const Json& finding : plain) EXPECT_FALSE(finding.contains("increments")) << finding;

  invocation.args.push_back("--explain");
  const Json explained = findings_of(run_linter(invocation));
  ASSERT_EQ(explained.size(), 3u);
  // For each finding, the increments must sum to its score, and removing them must leave the
  // finding exactly as the run without --explain wrote it.
  for (std::size_t i = 0; i < explained.size(); ++i) {
    Json stripped = explained[i];
    int sum = 0;
    for (const Json& each : stripped["increments"]) sum += each["increment"].get<int>();
    EXPECT_EQ(sum, stripped["score"].get<int>()) << stripped;
    stripped.erase("increments");
    EXPECT_EQ(stripped, plain[i]);  // the increments come last and change nothing else
  }
  EXPECT_EQ(explained[0]["increments"], WALK_INCREMENTS);
}

}  // namespace
}  // namespace marlox::e2e
