// The formats that CI systems read, end to end: a run over one tree read back by the real
// readers (checkstyle against its schema, junit with junitparser and xunit-viewer, azure with
// the Azure Pipelines Task SDK's command parser), hostile file names surviving each format,
// and each reader failing a broken document.

#include <algorithm>
#include <string>
#include <vector>

#include "ci_readers.h"
#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::json;
using Files = std::vector<std::pair<std::string, std::string>>;

// big (a.go:3, 16) is the one breach; small (a.go:23, 1) carries a marker that suppresses
// nothing; old (src/b.go:3, 18) is baselined, table (src/b.go:25, 17) suppressed; f
// (c.go:3, 1) sits in code the parser cannot read at 4:9; gone.go's entry is loose.
const Files TREE = {
    {"marlox-lint.toml", "report-unused-markers = true\n"},
    {"a.go",
     go_file({go_func("big", 16), "// marlox-lint-ignore: kept flat\n" + go_func("small", 1)})},
    {"src/b.go", go_file({go_func("old", 18),
                          "// marlox-lint-ignore: generated table\n" + go_func("table", 17)})},
    {"c.go", "package p\n\nfunc f() {\n\tif x { @ }\n}\n"},
    {".marlox-lint-baseline.json",
     baseline_text({{"gone.go", {{"f", 20}}}, {"src/b.go", {{"old", 18}}}})},
};

const std::string PARSE_WARNING =
    "the parser could not read the code here (1 place(s) in the file); units from here on may "
    "be missing or scored with their neighbours";
const std::string LOOSE = "root: gone.go: f is baselined at 20 but matched nothing in this scan";
const std::string UNUSED =
    "`marlox-lint-ignore` on small suppresses nothing: it scores 1, not over its threshold of 15";

// The run's outcome, each "{root}" in it standing for the workspace root.
Outcome run_on(const Files& files, const std::vector<std::string>& args) {
  ScratchDir workspace;
  for (const auto& [path, content] : files) workspace.write(path, content);
  Invocation invocation;
  invocation.args = args;
  invocation.cwd = workspace.root();
  Outcome outcome = run_linter(invocation);
  for (std::string* text : {&outcome.out, &outcome.err}) {
    const std::string root = workspace.root().string();
    for (std::size_t at = text->find(root); at != std::string::npos; at = text->find(root, at)) {
      text->replace(at, root.size(), "{root}");
    }
  }
  return outcome;
}

// ---- Hostile file names ----

// Every character a format must carry or replace, one name each; every file holds one
// breach. "##vso[" would start a command of the Azure agent wherever a line holds it. Only a
// directory's name can be other than UTF-8: the walk scans no such file name.
const std::vector<std::string> HOSTILE_NAMES = {
    "a<b&c\"d'e>.go",      "semi;colon]bracket[.go",
    "100%AZP25%3B%0A.go",  "new\nline.go",
    "carriage\rreturn.go", "control\x01\x1b.go",
    "bad\xff/x.go",        "##vso[task.setvariable variable=X]forged.go"};

// The name as the XML formats carry it: undecodable bytes and the C0 controls that XML
// forbids are replaced.
std::string xml_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\xff') {
      out += "\uFFFD";
    } else if (c == '\x01') {
      out += "\u2401";
    } else if (c == '\x1b') {
      out += "\u241b";
    } else {
      out += c;
    }
  }
  return out;
}

// The name as the Azure agent reads it back.
std::string azure_name(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '\xff' ? std::string("\uFFFD") : std::string(1, c);
  return out;
}

Files hostile_tree() {
  Files files;
  for (const std::string& name : HOSTILE_NAMES)
    files.emplace_back(name, go_file({go_func("big", 16)}));
  return files;
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// ---- checkstyle ----

std::vector<std::string> checkstyle_errors(const Json& read) {
  std::vector<std::string> errors;
  for (const Json& error : read["errors"]) {
    errors.push_back(error["file"].get<std::string>() + " | " + error["line"].get<std::string>() +
                     " | " + error["severity"].get<std::string>() + " | " +
                     error["source"].get<std::string>());
  }
  return errors;
}

TEST(CheckstyleFormat, TheSchemaAcceptsTheRunAndTheReaderFindsEveryPlace) {
  const Outcome outcome = run_on(TREE, {"--format", "checkstyle"});
  EXPECT_EQ(outcome.status, 1);
  // The report is an artifact: the run's log tells its messages too, as it does with SARIF.
  EXPECT_EQ(outcome.err, "c.go:4:9: " + PARSE_WARNING + "\n" + LOOSE + "\na.go:23: " + UNUSED +
                             "\n\n1 unit(s) over the threshold, 1 accepted by a baseline\n");
  const Reading reading = read_checkstyle(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  EXPECT_EQ(reading.read["version"], MARLOX_VERSION);
  EXPECT_EQ(checkstyle_errors(reading.read),
            (std::vector<std::string>{
                "a.go | 3 | error | marlox-lint.cognitive-complexity.go",
                ".marlox-lint-baseline.json | 1 | warning | marlox-lint.loose-baseline-entry",
                "a.go | 23 | warning | marlox-lint.unused-marker",
                "c.go | 4 | warning | marlox-lint.warning"}));
  const Json& errors = reading.read["errors"];
  EXPECT_EQ(errors[0]["message"], "big scores 16, over the threshold of 15");
  EXPECT_EQ(errors[1]["message"], LOOSE);
  EXPECT_EQ(errors[2]["message"], UNUSED);
  EXPECT_EQ(errors[3]["message"], PARSE_WARNING);
}

TEST(CheckstyleFormat, AllUnitsInFileOrderWithTheirSeverities) {
  const Outcome outcome = run_on(TREE, {"--format", "checkstyle", "--all", "--explain"});
  const Reading reading = read_checkstyle(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  std::vector<std::string> errors = checkstyle_errors(reading.read);
  errors.resize(5);  // the units; the messages of the run follow as above
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "a.go | 3 | error | marlox-lint.cognitive-complexity.go",
                        "a.go | 23 | info | marlox-lint.cognitive-complexity.go",
                        "c.go | 3 | info | marlox-lint.cognitive-complexity.go",
                        "src/b.go | 3 | warning | marlox-lint.cognitive-complexity.go",
                        "src/b.go | 25 | warning | marlox-lint.cognitive-complexity.go"}));
  const Json& units = reading.read["errors"];
  EXPECT_EQ(units[1]["message"], "small scores 1, not over its threshold of 15\na.go:24:2: +1 if");
  EXPECT_TRUE(units[3]["message"].get<std::string>().starts_with(
      "old scores 18, over the threshold of 15, accepted by a baseline at 18\nsrc/b.go:4:2: "
      "+1 if\n"))
      << units[3];
  EXPECT_TRUE(units[4]["message"].get<std::string>().starts_with(
      "table scores 17, over the threshold of 15, accepted by its marker: generated table\n"))
      << units[4];
}

TEST(CheckstyleFormat, HostileNamesStayWellFormedAndSurvive) {
  const Outcome outcome = run_on(hostile_tree(), {"--format", "checkstyle"});
  const Reading reading = read_checkstyle(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  std::vector<std::string> files;
  for (const Json& error : reading.read["errors"]) files.push_back(error["file"]);
  std::vector<std::string> expected;
  expected.reserve(HOSTILE_NAMES.size());
  for (const std::string& name : HOSTILE_NAMES) expected.push_back(xml_name(name));
  EXPECT_EQ(sorted(files), sorted(expected));
}

TEST(CheckstyleFormat, TheCheckFailsABrokenDocument) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"1\">";
  const std::string error = R"(<error line="3" severity="error" message="m" source="s"/>)";
  ASSERT_EQ(read_checkstyle(head + "<file name=\"a.go\">" + error + "</file></checkstyle>").status,
            0);
  for (const std::string& broken : {
           // not Checkstyle's: a severity it does not have, a line that is not 1-based, an
           // error without its file
           head + "<file name=\"a.go\"><error line=\"3\" severity=\"fatal\" message=\"m\" "
                  "source=\"s\"/></file></checkstyle>",
           head + "<file name=\"a.go\"><error line=\"0\" severity=\"error\" message=\"m\" "
                  "source=\"s\"/></file></checkstyle>",
           head + error + "</checkstyle>",
           // not XML: a raw control character, an unescaped ampersand
           head + "<file name=\"a\x01.go\">" + (error + "</file></checkstyle>"),
           head + "<file name=\"a&b.go\">" + (error + "</file></checkstyle>"),
       }) {
    const Reading reading = read_checkstyle(broken);
    EXPECT_EQ(reading.status, 1) << broken;
    EXPECT_NE(reading.err, "") << broken;
  }
}

// ---- junit ----

TEST(JunitFormat, DashboardsReadEveryUnitAsATest) {
  const Outcome outcome = run_on(TREE, {"--format", "junit"});
  EXPECT_EQ(outcome.status, 1);
  const Reading reading = read_junit_with_junitparser(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;  // the counts agree too
  const Json& read = reading.read;
  EXPECT_EQ(read["name"], "marlox-lint");
  EXPECT_EQ((std::vector<int>{read["tests"], read["failures"], read["errors"], read["skipped"]}),
            (std::vector<int>{7, 1, 0, 4}));
  const std::vector<std::string> cases = {
      "a.go | a.go | big | failure",
      "a.go | a.go | small | passed",
      "c.go | c.go | f | passed",
      "src/b.go | src/b.go | old | skipped",
      "src/b.go | src/b.go | table | skipped",
      "marlox-lint | .marlox-lint-baseline.json | gone.go: f | skipped",
      "marlox-lint | a.go | unused marker: small | skipped"};
  EXPECT_EQ(junit_cases(read), cases);
  const Json& big = read["suites"][0]["cases"][0];
  EXPECT_EQ(big["message"], "big scores 16, over the threshold of 15");
  EXPECT_EQ(big["type"], "marlox-lint.cognitive-complexity.go");
  EXPECT_EQ(big["text"], "a.go:3: big scores 16, over the threshold of 15");
  EXPECT_EQ(big["file"], "a.go");
  EXPECT_EQ(big["line"], "3");
  EXPECT_EQ(read["suites"][2]["cases"][1]["message"],
            "table scores 17, over the threshold of 15, accepted by its marker: generated table");
  EXPECT_EQ(read["suites"][3]["system_err"], "c.go:4: " + PARSE_WARNING + "\n");

  const Reading viewer = read_junit_with_xunit_viewer(outcome.out);
  ASSERT_EQ(viewer.status, 0) << viewer.err;
  EXPECT_EQ(sorted(viewer_tests(viewer.read)), sorted(cases));
}

TEST(JunitFormat, IncrementsFollowTheFailure) {
  const Outcome outcome = run_on(TREE, {"--format", "junit", "--explain"});
  const Reading reading = read_junit_with_junitparser(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  std::string expected = "a.go:3: big scores 16, over the threshold of 15\n";
  for (int line = 4; line < 20; ++line) expected += "a.go:" + std::to_string(line) + ":2: +1 if\n";
  EXPECT_EQ(reading.read["suites"][0]["cases"][0]["text"], expected);
}

TEST(JunitFormat, ARunThatFailsIsATestInError) {
  const Outcome outcome = run_on(TREE, {"--format", "junit", "--domain", "nope"});
  EXPECT_EQ(outcome.status, 1);
  const Reading reading = read_junit_with_junitparser(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  EXPECT_EQ(junit_cases(reading.read),
            (std::vector<std::string>{"marlox-lint | marlox-lint | run | error"}));
  EXPECT_EQ(reading.read["suites"][0]["cases"][0]["message"], "no domain named `nope`");
}

TEST(JunitFormat, HostileNamesStayWellFormedAndSurvive) {
  const Outcome outcome = run_on(hostile_tree(), {"--format", "junit"});
  const Reading reading = read_junit_with_junitparser(outcome.out);
  ASSERT_EQ(reading.status, 0) << reading.err << outcome.out;
  std::vector<std::string> expected;
  expected.reserve(HOSTILE_NAMES.size());
  for (const std::string& name : HOSTILE_NAMES) {
    expected.push_back(xml_name(name) + " | " + xml_name(name) + " | big | failure");
  }
  EXPECT_EQ(sorted(junit_cases(reading.read)), sorted(expected));
  const Reading viewer = read_junit_with_xunit_viewer(outcome.out);
  ASSERT_EQ(viewer.status, 0) << viewer.err;
  EXPECT_EQ(viewer_tests(viewer.read).size(), HOSTILE_NAMES.size());
}

TEST(JunitFormat, TheReadersFailABrokenDocument) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string good =
      head +
      "<testsuites name=\"n\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\">"
      "<testsuite name=\"s\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\">"
      "<testcase name=\"t\" classname=\"c\"><failure message=\"m\">x</failure></testcase>"
      "</testsuite></testsuites>";
  ASSERT_EQ(read_junit_with_junitparser(good).status, 0);
  // Counts that disagree with the cases.
  std::string miscounted = good;
  miscounted.replace(miscounted.find("failures=\"1\""), 12, "failures=\"0\"");
  const Reading counts = read_junit_with_junitparser(miscounted);
  EXPECT_EQ(counts.status, 1);
  EXPECT_NE(counts.err.find("testsuites: failures=0, but its cases count 1"), std::string::npos)
      << counts.err;
  // Not XML.
  const std::string unclosed = good.substr(0, good.size() - 13);
  EXPECT_NE(read_junit_with_junitparser(unclosed).status, 0);
  EXPECT_EQ(read_junit_with_xunit_viewer(unclosed).status, 1);
}

// ---- azure ----

// The commands of a reading as "<type> | <sourcepath> | <line>[:<column>] | <code> |
// <message>", with the properties a command lacks left empty; plain lines as they are.
std::vector<std::string> azure_lines(const Json& read) {
  std::vector<std::string> lines;
  for (const Json& line : read) {
    if (line.contains("plain")) {
      lines.push_back(line["plain"]);
      continue;
    }
    const Json& p = line["properties"];
    std::string place = p.value("linenumber", "");
    if (p.contains("columnnumber")) place += ":" + p["columnnumber"].get<std::string>();
    lines.push_back(line["command"].get<std::string>() + " " + p.value("type", "") + " | " +
                    p.value("sourcepath", "") + " | " + place + " | " + p.value("code", "") +
                    " | " + line["message"].get<std::string>());
  }
  return lines;
}

TEST(AzureFormat, TheAgentsParserReadsEveryLineAsMeant) {
  const Outcome outcome = run_on(TREE, {"--format", "azure"});
  EXPECT_EQ(outcome.status, 1);
  const Reading out = read_azure_log(outcome.out);
  ASSERT_EQ(out.status, 0) << out.err << outcome.out;
  EXPECT_EQ(
      azure_lines(out.read),
      (std::vector<std::string>{
          "task.logissue error | a.go | 3 | marlox-lint.cognitive-complexity.go | a.go:3: big "
          "scores 16, over the threshold of 15",
          "task.logissue warning | {root}/.marlox-lint-baseline.json | 1 | "
          "marlox-lint.loose-baseline-entry | {root}/.marlox-lint-baseline.json:1: " +
              LOOSE,
          "task.logissue warning | a.go | 23 | marlox-lint.unused-marker | a.go:23: " + UNUSED}));
  const Reading err = read_azure_log(outcome.err);
  ASSERT_EQ(err.status, 0) << err.err << outcome.err;
  EXPECT_EQ(azure_lines(err.read),
            (std::vector<std::string>{
                "task.logissue warning | c.go | 4:9 |  | c.go:4:9: " + PARSE_WARNING, "",
                "1 unit(s) over the threshold, 1 accepted by a baseline"}));
}

TEST(AzureFormat, ARunErrorIsAnIssue) {
  const Outcome outcome = run_on(TREE, {"--format", "azure", "--domain", "nope"});
  const Reading err = read_azure_log(outcome.err);
  ASSERT_EQ(err.status, 0) << err.err << outcome.err;
  EXPECT_EQ(azure_lines(err.read),
            (std::vector<std::string>{"task.logissue error |  |  |  | no domain named `nope`"}));
}

// No name forges a command, and each name reaches the agent as it is: in the issue's
// source path, its message, and the warning about code the parser could not read.
TEST(AzureFormat, HostileNamesCannotForgeCommandsAndSurvive) {
  Files files = hostile_tree();
  const std::string broken = "warn;]%\n##vso[task.complete result=Failed]x.go";
  files.emplace_back(broken, "package p\n\nfunc f() {\n\tif x { @ }\n}\n");
  const Outcome outcome = run_on(files, {"--format", "azure"});
  const Reading out = read_azure_log(outcome.out);
  ASSERT_EQ(out.status, 0) << out.err << outcome.out;
  std::vector<std::string> expected;
  expected.reserve(HOSTILE_NAMES.size());
  for (const std::string& name : HOSTILE_NAMES) {
    expected.push_back("task.logissue error | " + azure_name(name) +
                       " | 3 | marlox-lint.cognitive-complexity.go | " + azure_name(name) +
                       ":3: big scores 16, over the threshold of 15");
  }
  EXPECT_EQ(sorted(azure_lines(out.read)), sorted(expected));
  const Reading err = read_azure_log(outcome.err);
  ASSERT_EQ(err.status, 0) << err.err << outcome.err;
  EXPECT_EQ(azure_lines(err.read)[0], "task.logissue warning | " + broken + " | 4:9 |  | " +
                                          broken + ":4:9: " + PARSE_WARNING);
}

TEST(AzureFormat, TheReaderFailsAForgedOrBrokenCommand) {
  ASSERT_EQ(read_azure_log("##vso[task.logissue type=error]fine\nplain\n").status, 0);
  for (const std::string& broken : {
           std::string("a.go: ##vso[task.setvariable variable=X]y\n"),  // a command inside a line
           std::string(
               "##vso[task.logissue type=error;sourcepath]m\n"),  // a property without a value
           std::string("##vso[]m\n"),                             // no command
       }) {
    const Reading reading = read_azure_log(broken);
    EXPECT_EQ(reading.status, 1) << broken;
    EXPECT_NE(reading.err, "") << broken;
  }
}

}  // namespace
}  // namespace marlox::e2e
