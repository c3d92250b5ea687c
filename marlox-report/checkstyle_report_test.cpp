#include "marlox-report/checkstyle_report.h"

#include <gtest/gtest.h>

#include "marlox-report/ci_run_for_test.h"

namespace marlox {
namespace {

// The declaration and root element that begin every report, with the version taken from the build.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"" +
                          std::string(MARLOX_VERSION) + "\">\n";

// Fails the test on a sink error and returns the text written.
std::string written(const RunResults& results, const ReportOptions& options) {
  StringSink out;
  EXPECT_FALSE(checkstyle_format().write(results, options, out));
  return out.take();
}

TEST(CheckstyleReport, BreachesByFileThenBaselineMessagesThenWarningsWithAFile) {
  const testing::CiRun run;
  EXPECT_EQ(
      written(run.results(), ReportOptions{}),
      kHead +
          "  <file name=\"a.go\">\n"
          "    <error line=\"4\" severity=\"error\" message=\"worse scores 26, above its baselined "
          "20 and over the threshold of 15\" source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "  </file>\n"
          "  <file name=\"api/h.go\">\n"
          "    <error line=\"9\" severity=\"error\" message=\"S::Run scores 22, over the threshold "
          "of 20\" source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "  </file>\n"
          "  <file name=\".marlox-lint-baseline.json\">\n"
          "    <error line=\"1\" severity=\"error\" message=\"root: x.go: f is baselined at 20 but "
          "matched nothing in this scan\" source=\"marlox-lint.loose-baseline-entry\"/>\n"
          "  </file>\n"
          "  <file name=\"api/.marlox-lint-baseline.json\">\n"
          "    <error line=\"1\" severity=\"warning\" message=\"api: y.go: g is baselined at 20 "
          "but scores 18\" source=\"marlox-lint.loose-baseline-entry\"/>\n"
          "  </file>\n"
          "  <file name=\"a.go\">\n"
          "    <error line=\"1\" severity=\"warning\" message=\"`marlox-lint-ignore` on small "
          "suppresses nothing: it scores 3, not over its threshold of 15\" "
          "source=\"marlox-lint.unused-marker\"/>\n"
          "  </file>\n"
          "  <file name=\"api/h.go\">\n"
          "    <error line=\"30\" severity=\"error\" message=\"`marlox-lint-ignore` attaches to no "
          "unit and suppresses nothing\" source=\"marlox-lint.unused-marker\"/>\n"
          "  </file>\n"
          "  <file name=\"c.go\">\n"
          "    <error line=\"7\" severity=\"warning\" message=\"parse error\" "
          "source=\"marlox-lint.warning\"/>\n"
          "  </file>\n"
          "</checkstyle>\n");
}

// Every unit, grouped by file in line order whatever their rank: known debt is a warning,
// a unit within its threshold information; the increments follow the message.
TEST(CheckstyleReport, AllUnitsWithTheirIncrements) {
  // Clearing the loose entries and notifications, and passing results(false) to drop the unused
  // markers, leaves only the findings.
  testing::CiRun run;
  run.loose.clear();
  run.notes.notifications.clear();
  // The a.go units come in line order 1, 4, 20 rather than rank order. The increments follow the
  // message, joined by the &#10; character reference, with no trailing break.
  EXPECT_EQ(
      written(run.results(false),
              ReportOptions{.all = true, .explain = true, .color = false, .links_from = {}}),
      kHead +
          "  <file name=\"a.go\">\n"
          "    <error line=\"1\" severity=\"info\" message=\"small scores 3, not over its "
          "threshold of 15\" source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "    <error line=\"4\" severity=\"error\" message=\"worse scores 26, above its baselined "
          "20 and over the threshold of 15&#10;a.go:5:2: +1 if&#10;a.go:6:3: +2 loop (nesting "
          "1)\" source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "    <error line=\"20\" severity=\"warning\" message=\"kept scores 30, over the "
          "threshold of 15, accepted by a baseline at 30\" "
          "source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "  </file>\n"
          "  <file name=\"api/h.go\">\n"
          "    <error line=\"9\" severity=\"error\" message=\"S::Run scores 22, over the threshold "
          "of 20\" source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "  </file>\n"
          "  <file name=\"b.go\">\n"
          "    <error line=\"3\" severity=\"warning\" message=\"marked scores 40, over the "
          "threshold of 15, accepted by its marker: legacy\" "
          "source=\"marlox-lint.cognitive-complexity.go\"/>\n"
          "  </file>\n"
          "</checkstyle>\n");
}

}  // namespace
}  // namespace marlox
