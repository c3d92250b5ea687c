/*
 * Checks the JUnit format against the CiRun fixture by comparing whole XML strings, which pins
 * attribute order, indentation and escaping. One test covers a full run, one the explanation text
 * after a failure, and one the report for a run that failed before producing results.
 */
#include "marlox-report/junit_report.h"

#include <gtest/gtest.h>

#include "marlox-report/ci_run_for_test.h"

namespace marlox {
namespace {

// The declaration XmlWriter writes before the root element; every expected text starts with it.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Every unit is a case whatever --all says, in its file's suite: a breach fails, a unit
// accepted by a baseline or a marker is skipped, a unit within its threshold passes. The
// run's own suite holds the baseline checks and the warnings. The counts agree with the
// cases.
TEST(JunitReport, EveryUnitIsACaseInItsFilesSuite) {
  const testing::CiRun run;
  StringSink out;
  // write returns an error_code, which converts to false on success.
  EXPECT_FALSE(junit_format().write(run.results(), ReportOptions{}, out));
  EXPECT_EQ(
      out.text(),
      std::string(kDeclaration) +
          "<testsuites name=\"marlox-lint\" tests=\"9\" failures=\"4\" errors=\"0\" "
          "skipped=\"4\">\n"
          "  <testsuite name=\"a.go\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\">\n"
          "    <testcase name=\"small\" classname=\"a.go\" file=\"a.go\" line=\"1\"/>\n"
          "    <testcase name=\"worse\" classname=\"a.go\" file=\"a.go\" line=\"4\">\n"
          "      <failure message=\"worse scores 26, above its baselined 20 and over the "
          "threshold of 15\" type=\"marlox-lint.cognitive-complexity.go\">a.go:4: worse scores 26, "
          "above its baselined 20 and over the threshold of 15</failure>\n"
          "    </testcase>\n"
          "    <testcase name=\"kept\" classname=\"a.go\" file=\"a.go\" line=\"20\">\n"
          "      <skipped message=\"kept scores 30, over the threshold of 15, accepted by a "
          "baseline at 30\"/>\n"
          "    </testcase>\n"
          "  </testsuite>\n"
          "  <testsuite name=\"api/h.go\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\">\n"
          "    <testcase name=\"S::Run\" classname=\"api/h.go\" file=\"api/h.go\" line=\"9\">\n"
          "      <failure message=\"S::Run scores 22, over the threshold of 20\" "
          "type=\"marlox-lint.cognitive-complexity.go\">api/h.go:9: S::Run scores 22, over the "
          "threshold of 20</failure>\n"
          "    </testcase>\n"
          "  </testsuite>\n"
          "  <testsuite name=\"b.go\" tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"1\">\n"
          "    <testcase name=\"marked\" classname=\"b.go\" file=\"b.go\" line=\"3\">\n"
          "      <skipped message=\"marked scores 40, over the threshold of 15, accepted by its "
          "marker: legacy\"/>\n"
          "    </testcase>\n"
          "  </testsuite>\n"
          "  <testsuite name=\"marlox-lint\" tests=\"4\" failures=\"2\" errors=\"0\" "
          "skipped=\"2\">\n"
          "    <testcase name=\"x.go: f\" classname=\".marlox-lint-baseline.json\" "
          "file=\".marlox-lint-baseline.json\" line=\"1\">\n"
          "      <failure message=\"root: x.go: f is baselined at 20 but matched nothing in this "
          "scan\" type=\"marlox-lint.loose-baseline-entry\">.marlox-lint-baseline.json:1: root: "
          "x.go: f is baselined at 20 but matched nothing in this scan</failure>\n"
          "    </testcase>\n"
          "    <testcase name=\"y.go: g\" classname=\"api/.marlox-lint-baseline.json\" "
          "file=\"api/.marlox-lint-baseline.json\" line=\"1\">\n"
          "      <skipped message=\"api: y.go: g is baselined at 20 but scores 18\"/>\n"
          "    </testcase>\n"
          "    <testcase name=\"unused marker: small\" classname=\"a.go\" file=\"a.go\" "
          "line=\"1\">\n"
          "      <skipped message=\"`marlox-lint-ignore` on small suppresses nothing: it scores 3, "
          "not over its threshold of 15\"/>\n"
          "    </testcase>\n"
          "    <testcase name=\"unused marker: line 30\" classname=\"api/h.go\" file=\"api/h.go\" "
          "line=\"30\">\n"
          "      <failure message=\"`marlox-lint-ignore` attaches to no unit and suppresses "
          "nothing\" type=\"marlox-lint.unused-marker\">api/h.go:30: `marlox-lint-ignore` "
          "attaches to no unit and suppresses nothing</failure>\n"
          "    </testcase>\n"
          "    <system-err>workspace warning\nc.go:7: parse error\n</system-err>\n"
          "  </testsuite>\n"
          "</testsuites>\n");
}

TEST(JunitReport, ExplanationsFollowTheFailure) {
  testing::CiRun run;
  // Erasing the first two findings leaves worse first, and resize(1) drops the rest, so a single
  // failing unit remains.
  run.findings.erase(run.findings.begin(), run.findings.begin() + 2);  // worse comes first
  run.findings.resize(1);
  run.loose.clear();
  run.notes.notifications.clear();
  StringSink out;
  // explain is the only option set, so the failure's details gain one line per increment.
  EXPECT_FALSE(junit_format().write(
      run.results(false),
      ReportOptions{.all = false, .explain = true, .color = false, .links_from = {}}, out));
  // The details end with one "path:line:column: +n cause" line per increment, then a newline
  // before </failure>. The later find holds when write_run_suite takes its early return, which
  // needs zero run cases and no notifications.
  EXPECT_NE(out.text().find(">a.go:4: worse scores 26, above its baselined 20 and over the "
                            "threshold of 15\na.go:5:2: +1 if\na.go:6:3: +2 loop (nesting 1)\n"
                            "</failure>"),
            std::string::npos)
      << out.text();
  // Without anything of the run's own, no suite for it.
  EXPECT_EQ(out.text().find("name=\"marlox-lint\" tests=\"0\""), std::string::npos);
}

TEST(JunitReport, ARunThatFailedIsOneCaseInError) {
  RunNotes notes;
  // A notification with no path, so its <system-err> line is the bare text.
  notes.notifications.push_back({Level::warning, "earlier", std::nullopt, 0});
  StringSink out;
  // The '<' in the error is escaped as &lt; both in the message attribute and in the element text.
  EXPECT_FALSE(junit_format().write_failure(notes, "no domain named `x<y`", out));
  // The fixed counts of write_failure: one test, one error. The case carries only name "run" and
  // the suite's name as classname, with no file or line.
  EXPECT_EQ(out.text(),
            std::string(kDeclaration) +
                "<testsuites name=\"marlox-lint\" tests=\"1\" failures=\"0\" errors=\"1\" "
                "skipped=\"0\">\n"
                "  <testsuite name=\"marlox-lint\" tests=\"1\" failures=\"0\" errors=\"1\" "
                "skipped=\"0\">\n"
                "    <testcase name=\"run\" classname=\"marlox-lint\">\n"
                "      <error message=\"no domain named `x&lt;y`\">no domain named "
                "`x&lt;y`</error>\n"
                "    </testcase>\n"
                "    <system-err>earlier\n</system-err>\n"
                "  </testsuite>\n"
                "</testsuites>\n");
}

}  // namespace
}  // namespace marlox
