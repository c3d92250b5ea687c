/*
 * Checks the text format against a fixed fixture of five findings: without all, only the breaches
 * are listed, and with all, every finding is listed in fixture order. The fixture builds a Judge,
 * RunResults and StringSink for each report call.
 */
#include "marlox-report/text_report.h"

#include <gtest/gtest.h>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;
using State = SuppressionState;

struct Fixture {
  Workspace workspace = testing::workspace({testing::domain("api", "/ws/api")});
  std::vector<Located> findings = {
      finding({.key = "big.go", .name = "huge", .score = 12345, .line = 40}),
      finding({.key = "s.go", .name = "Run", .score = 30, .container = "Server", .line = 7}),
      finding({.key = "acc.go",
               .name = "old",
               .score = 25,
               .domain = 1,
               .line = 3,
               .display = "api/acc.go"}),
      finding({.key = "q.go", .name = "quiet", .score = 50, .suppression = State::Marked}),
      finding({.key = "t.go", .name = "tiny", .score = 7, .line = 2}),
  };
  BaselineMap baselines;

  // This entry matches acc.go's unit "old" at score 25 in domain 1, and ListsBreachesOnly expects
  // that finding absent from the breach output.
  Fixture() { baselines[1].entries["acc.go"] = {{"old", 25}}; }

  // Only all is set, the other options keep their defaults, and the expected strings assume no
  // escape sequences, explanation or extraction lines.
  std::pair<std::string, std::error_code> report(bool all) {
    const Judge judge{workspace, baselines, false};
    const std::vector<ReportedLooseEntry> loose;
    const RunNotes notes;
    const RunResults results{findings, judge, loose, nullptr, 0, 0, notes, {}, std::nullopt};
    StringSink out;
    ReportOptions options;
    options.all = all;
    const std::error_code error = text_format().write(results, options, out);
    return {out.take(), error};
  }
};

// Only big.go and s.go are expected. The five-digit score overflows the width-4 column, and s.go's
// name is qualified by its container.
TEST(TextReport, ListsBreachesOnly) {
  Fixture f;
  auto [out, error] = f.report(false);
  EXPECT_FALSE(error);
  EXPECT_EQ(out,
            "12345  big.go:40  huge\n"
            "  30  s.go:7  Server::Run\n");
}

TEST(TextReport, AllListsEveryFindingOnceInReportOrder) {
  Fixture f;
  EXPECT_EQ(f.report(true).first,
            "12345  big.go:40  huge\n"
            "  30  s.go:7  Server::Run\n"
            "  25  api/acc.go:3  old\n"
            "  50  q.go:1  quiet\n"
            "   7  t.go:2  tiny\n");
}

TEST(TextReport, NothingToReportPrintsNothing) {
  Fixture f;
  // With no findings, no line is written, so the sink stays empty.
  f.findings.resize(0);
  EXPECT_EQ(f.report(false).first, "");
}

}  // namespace
}  // namespace marlox
