// The reviewdog rdjsonl format end to end: the exact lines of each run, and every line
// accepted by the schema of reviewdog's documented diagnostic.

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ci_formats.h"
#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// Leaves the column out when none is given. A diagnostic's own location therefore carries only a
// line, while each related location carries both line and column.
Json location(const std::string& path, int line, std::optional<int> column = std::nullopt) {
  Json start = {{"line", line}};
  if (column) start["column"] = *column;
  return Json{{"path", path}, {"range", {{"start", start}}}};
}

// The expected content of one rdjsonl line. The defaults describe an ordinary Go finding in a.go,
// so designated initializers in the scenarios name only what differs. Positional initialization
// follows the field order: message, line, severity, code, path.
struct Diagnostic {
  std::string message;
  int line;
  std::string severity = "ERROR";
  std::string code = "cognitive-complexity/go";
  std::string path = "a.go";
  // Each tuple becomes one entry of related_locations, in the given order.
  std::vector<std::tuple<int, int, std::string>> increments = {};  // line, column, message
};

// One compact line per diagnostic.
std::string lines(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& d : diagnostics) {
    // ordered_json keeps keys in insertion order, so the expected text has the exact key order
    // message, location, severity, source, code.
    Json object = {{"message", d.message},
                   {"location", location(d.path, d.line)},
                   {"severity", d.severity},
                   {"source", {{"name", "marlox-lint"}}},
                   {"code", {{"value", d.code}}}};
    // With no increments the related_locations key is absent altogether, not an empty array.
    if (!d.increments.empty()) {
      Json related = Json::array();
      for (const auto& [line, column, message] : d.increments) {
        related.push_back({{"message", message}, {"location", location(d.path, line, column)}});
      }
      object["related_locations"] = related;
    }
    // dump(-1) writes compact JSON on one line with no spaces after separators. ensure_ascii=false
    // keeps non-ASCII characters as they are, and the replace handler substitutes invalid UTF-8
    // instead of throwing.
    text += object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  }
  return text;
}

// The same text as a parse warning. In rdjsonl it appears as a WARNING with code run-warning,
// while standard error still shows it with its place, 3:1.
const std::string UNREADABLE =
    "the parser could not read the code here (1 place(s) in the file); units from here on may "
    "be missing or scored with their neighbours";
const std::string EXPLAINED =
    "package p\n\nfunc f(x int) {\n\tif x > 0 {\n\t\tif x > 1 && x < 9 {}\n\t}\n}\n\n" +
    go_func("small", 1);  // small 9-11

// A function-local static built on first call, so the parameterized test and both validation tests
// read the same list of scenarios.
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> list = {
      Scenario{.name = "clean_run",
               .files = {{"a.go", go_file({go_func("small", 3)})}},
               .args = {"--format", "rdjsonl"}},
      Scenario{.name = "all_and_explain_give_info_and_related_locations",
               .files = {{"a.go", EXPLAINED}},
               .args = {"--format", "rdjsonl", "--over", "3", "--all", "--explain"},
               .out = lines({{.message = "f scores 4, over the threshold of 3",
                              .line = 3,
                              .increments = {{4, 2, "+1 if"},
                                             {5, 3, "+2 if (nesting 1)"},
                                             {5, 12, "+1 && sequence"}}},
                             {.message = "small scores 1, not over its threshold of 3",
                              .line = 9,
                              .severity = "INFO",
                              .increments = {{10, 2, "+1 if"}}}}),
               .err = "\n1 unit(s) over the threshold\n",
               .status = 1},
      Scenario{
          .name = "loose_entries_unused_markers_and_unreadable_code",
          .files = {{"a.go", go_file({"// marlox-lint-ignore: was big\n" + go_func("small", 3),
                                      "func f() {\n\t// marlox-lint-ignore: lost\n}\n"})},
                    {"b.go", "package p\n\nvar x = @\n"},
                    {".marlox-lint-baseline.json", baseline_text({{"a.go", {{"gone", 20}}}})}},
          .args = {"--format", "rdjsonl", "--report-unused-markers"},
          .out = lines({{"root: a.go: gone is baselined at 20 but matched nothing in this scan", 1,
                         "WARNING", "loose-baseline-entry", ".marlox-lint-baseline.json"},
                        {"`marlox-lint-ignore` on small suppresses nothing: it scores 3, not over "
                         "its threshold of 15",
                         4, "WARNING", "unused-marker"},
                        {"`marlox-lint-ignore` attaches to no unit and suppresses nothing", 11,
                         "WARNING", "unused-marker"},
                        {UNREADABLE, 3, "WARNING", "run-warning", "b.go"}}),
          .err = "b.go:3:1: " + UNREADABLE +
                 "\nroot: a.go: gone is baselined at 20 but matched nothing in this scan\n"
                 "a.go:4: `marlox-lint-ignore` on small suppresses nothing: it scores 3, not "
                 "over its threshold of 15\n"
                 "a.go:11: `marlox-lint-ignore` attaches to no unit and suppresses nothing\n"},
      // A line break in a name stays inside its line's JSON text.
      Scenario{.name = "hostile_names",
               .files = kHostileFiles,
               .args = {"--format", "rdjsonl", "--over", "0", "svc"},
               .out = lines({{.message = "big scores 1, over the threshold of 0",
                              .line = 3,
                              .path = kHostileJsonPath},
                             {.message = kHostileTsName + " scores 1, over the threshold of 0",
                              .line = 2,
                              .code = "cognitive-complexity/typescript",
                              .path = "svc/api/n.ts"}}),
               .err = "\n2 unit(s) over the threshold\n",
               .status = 1},
  };
  return list;
}

class RdjsonlReport : public testing::TestWithParam<Scenario> {};

TEST_P(RdjsonlReport, WritesTheseLines) {
  check_scenario(GetParam());
}

// ValuesIn takes the list by reference to the static vector, which lives for the whole program.
INSTANTIATE_TEST_SUITE_P(Scenarios, RdjsonlReport, testing::ValuesIn(scenarios()), scenario_name);

TEST(RdjsonlValidation, SchemaAcceptsEveryLine) {
  // Hands the rdjsonl schema and every scenario to expect_valid_reports.
  expect_valid_reports(kRdjsonlSchema, scenarios());
}

// The validator of reviewdog's diagnostic format from the npm registry, pinned in
// tools/rdformat-validator (installed by scripts/setup.sh). It reads a diagnostic or an array
// of them: each file given to it holds the lines of one report as an array.
struct RdformatVerdict {
  // -1 also covers a missing tool and a validator killed by a signal. The tests expect 0 or 1, so
  // either of those cases fails them.
  int status = -1;  // 0: every file is valid; 1: a fault; otherwise the check did not run
  // Combined standard output and error of the validator, or the missing-tool message, shown when
  // an expectation fails.
  std::string output;
};

RdformatVerdict rdformat_check(const std::vector<std::string>& reports) {
  // MARLOX_SOURCE_DIR locates the tool. Without it, the path is resolved against the current
  // directory.
  const char* source = std::getenv("MARLOX_SOURCE_DIR");
  const fs::path tool = (source ? fs::path(source) : fs::current_path()) /
                        "tools/rdformat-validator/node_modules/.bin/rdformat-validator";
  if (!fs::exists(tool)) return {-1, tool.string() + " is missing: run scripts/setup.sh"};
  ScratchDir dir;
  // One invocation checks every report, each passed as a separate file argument.
  std::string command = shell_quoted(tool.string()) + " --strict --no-extra-fields";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    std::string array = "[";
    // Turns a report's lines into one JSON array, so "A\nB\n" becomes "[A,B]". Only text ended by
    // '\n' is taken, so anything after the last line break is dropped.
    for (std::size_t at = 0, end = 0; (end = reports[i].find('\n', at)) != std::string::npos;
         at = end + 1) {
      array += (at == 0 ? "" : ",") + reports[i].substr(at, end - at);
    }
    // Files are named by index, 0.json, 1.json and so on, so each report gets its own file.
    const std::string file = std::to_string(i) + ".json";
    dir.write(file, array + "]");
    command += " " + shell_quoted((dir.root() / file).string());
  }
  // Both streams go to one file, which is read back after the run.
  command += " > " + shell_quoted((dir.root() / "output.txt").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  // A missing output file reads as an empty string.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("output.txt").value_or("")};
}

TEST(RdjsonlValidation, ReviewdogFormatValidatorAcceptsEveryReport) {
  std::vector<std::string> reports;
  // An empty report has no lines to read; the validator refuses an empty array.
  for (const Scenario& scenario : scenarios()) {
    // A scenario with empty output would become "[]", which the validator refuses, so it is left
    // out.
    if (!scenario.out.empty()) reports.push_back(run_scenario(scenario).out);
  }
  const RdformatVerdict verdict = rdformat_check(reports);
  EXPECT_EQ(verdict.status, 0) << verdict.output;
}

TEST(RdjsonlValidation, ReviewdogFormatValidatorRefusesABrokenDiagnostic) {
  // A valid single-line diagnostic. Each mutation below changes exactly one thing in it.
  const std::string valid = lines({{.message = "m", .line = 3}});
  // The fault strings match the compact dump, with no space after the colon, as in "\"line\":3".
  // Each fault must give status 1, so a missing tool (-1) fails the test too.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"ERROR\"", "\"error\""},
                                 {"\"line\":3", "\"line\":0"},
                                 {"\"message\"", "\"text\""}}) {
    std::string broken = valid;
    broken.replace(broken.find(from), from.size(), to);
    const RdformatVerdict verdict = rdformat_check({broken});
    EXPECT_EQ(verdict.status, 1) << broken << verdict.output;
  }
}

}  // namespace
}  // namespace marlox::e2e
