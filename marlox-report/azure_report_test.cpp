/*
 * Tests the Azure format on escaping, on the full output for the shared CiRun, on run messages
 * that try to forge commands, and on the summary cap. The expected strings fix the exact command
 * syntax, so a change to property order or escaping shows up here.
 */
#include "marlox-report/azure_report.h"

#include <gtest/gtest.h>

#include "marlox-report/ci_run_for_test.h"

namespace marlox {
namespace {

TEST(AzureEscapes, AsTheAgentUnescapesThem) {
  struct Case {
    std::string text;
    std::string property;
    std::string message;
  };
  // "a;b]c[d" shows that '[' is escaped in neither table, while ']' and ';' are escaped only in
  // properties.
  const std::vector<Case> cases = {
      {"a.go", "a.go", "a.go"},
      {"100%", "100%AZP25", "100%AZP25"},
      {"a;b]c[d", "a%3Bb%5Dc[d", "a;b]c[d"},
      {"x\r\ny", "x%0D%0Ay", "x%0D%0Ay"},
      // Already escaped text stays what it was: its % is escaped too.
      {"%3B%0A", "%AZP253B%AZP250A", "%AZP253B%AZP250A"},
      {"a\xff.go", "a\uFFFD.go", "a\uFFFD.go"},
  };
  // The streamed text names the failing case.
  for (const Case& c : cases) {
    EXPECT_EQ(azure_escape_property(c.text), c.property) << c.text;
    EXPECT_EQ(azure_escape_message(c.text), c.message) << c.text;
  }
}

// Only the breaches worse (a.go:4) and S::Run appear; kept, marked and small do not. The strict
// loose entry and the strict marker are errors, the others warnings. The run's notifications are
// not part of write's output.
TEST(AzureReport, BreachesThenBaselineMessagesAsIssues) {
  const testing::CiRun run;
  StringSink out;
  // An empty error_code converts to false.
  EXPECT_FALSE(azure_format().write(run.results(), ReportOptions{}, out));
  EXPECT_EQ(out.text(),
            "##vso[task.logissue type=error;sourcepath=a.go;linenumber=4;code=marlox-lint."
            "cognitive-complexity.go]a.go:4: worse scores 26, above its baselined 20 and over the "
            "threshold of 15\n"
            "##vso[task.logissue type=error;sourcepath=api/h.go;linenumber=9;code=marlox-lint."
            "cognitive-complexity.go]api/h.go:9: S::Run scores 22, over the threshold of 20\n"
            "##vso[task.logissue type=error;sourcepath=/ws/.marlox-lint-baseline.json;linenumber=1;"
            "code=marlox-lint.loose-baseline-entry]/ws/.marlox-lint-baseline.json:1: root: x.go: f "
            "is baselined at 20 but matched nothing in this scan\n"
            "##vso[task.logissue type=warning;sourcepath=/ws/api/.marlox-lint-baseline.json;"
            "linenumber=1;code=marlox-lint.loose-baseline-entry]/ws/api/.marlox-lint-baseline."
            "json:1: api: y.go: g is baselined at 20 but scores 18\n"
            "##vso[task.logissue type=warning;sourcepath=a.go;linenumber=1;code=marlox-lint."
            "unused-marker]a.go:1: `marlox-lint-ignore` on small suppresses nothing: it scores 3, "
            "not over its threshold of 15\n"
            "##vso[task.logissue type=error;sourcepath=api/h.go;linenumber=30;code=marlox-lint."
            "unused-marker]api/h.go:30: `marlox-lint-ignore` attaches to no unit and suppresses "
            "nothing\n");
}

// Every message of the run is one line that starts with the format's own command, whatever
// its text holds; a notice, which no issue type fits, is a highlighted line with every
// command prefix in it broken.
TEST(AzureReport, RunMessagesCannotForgeCommands) {
  const ReportFormat& azure = azure_format();
  const std::string forged = "x\n##vso[task.setvariable variable=A]b";
  // The place's ';' and ']' are escaped in sourcepath but kept raw in the message prefix. The
  // newline becomes %0A, so the forged command stays inside the message and never starts a line.
  EXPECT_EQ(azure.message_line(Level::warning, MessagePlace{"p;q].go", 7, 3}, forged),
            "##vso[task.logissue type=warning;sourcepath=p%3Bq%5D.go;linenumber=7;columnnumber=3]"
            "p;q].go:7:3: x%0A##vso[task.setvariable variable=A]b");
  EXPECT_EQ(azure.message_line(Level::error, std::nullopt, forged),
            "##vso[task.logissue type=error]x%0A##vso[task.setvariable variable=A]b");
  EXPECT_EQ(azure.warning_line("a.go: 50%\r"),
            "##vso[task.logissue type=warning]a.go: 50%AZP25%0D");
  // Here the newline becomes a literal backslash-n and the '[' of the forged prefix becomes %5B.
  EXPECT_EQ(azure.message_line(Level::notice, std::nullopt, forged),
            "##[section]x\\n##vso%5Btask.setvariable variable=A]b");
}

// 10 is exactly the cap, so it gives no notice.
TEST(AzureReport, OverTenErrorsTheSummaryPointsToTheLog) {
  EXPECT_EQ(azure_format().summary_notice(10), "");
  EXPECT_EQ(azure_format().summary_notice(11),
            "Azure Pipelines lists at most 10 errors per task in the run's summary; all 11 are "
            "in the log");
}

}  // namespace
}  // namespace marlox
