/*
 * Tests write_text_report on a fixture of five findings, one of them in the api domain, against a
 * baseline, and tests print_summary on a table of counts per format.
 */
#include "marlox-lint/text_report.h"

#include <gtest/gtest.h>

#include "marlox-engine/findings_for_test.h"
#include "marlox-lint/capture_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;
using State = SuppressionState;

struct Fixture {
  // The workspace has one named domain, api, which the fixture reaches as domain 1.
  Workspace workspace = testing::workspace({testing::domain("api", "/ws/api")});
  // Of the five findings, big.go and s.go should breach; acc.go matches its baseline entry with
  // score 25; q.go carries a marker; t.go scores only 7.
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

  // The baseline accepts old at score 25 in domain 1, which is exactly acc.go's score.
  Fixture() { baselines[1].entries["acc.go"] = {{"old", 25}}; }

  // Runs the report with standard output captured; the workspace baseline flag stays false.
  std::pair<std::string, std::error_code> report(bool all) {
    std::error_code error;
    std::string out = testing::capture_stdout(
        [&] { error = write_text_report(findings, all, false, baselines, workspace); });
    return {out, error};
  }
};

TEST(TextReport, ListsBreachesOnly) {
  Fixture f;
  // Only the two breaches remain; Server::Run shows its container, and 30 is padded to four
  // columns.
  auto [out, error] = f.report(false);
  EXPECT_FALSE(error);
  EXPECT_EQ(out,
            "12345  big.go:40  huge\n"
            "  30  s.go:7  Server::Run\n");
}

// With `all`, the findings come in input order, each under its display path, so acc.go appears as
// api/acc.go.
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
  // An empty list of findings writes nothing, not even an empty line.
  f.findings.resize(0);
  EXPECT_EQ(f.report(false).first, "");
}

// The same cases as the Tally-based summary test, run through the count-and-Format signature, must
// give the same text and result.
TEST(TextReport, Summary) {
  struct Case {
    std::size_t breaches, accepted, strict_loose;
    bool root_missed;
    Format format;
    bool fails;
    std::string err;
  } cases[] = {
      {0, 4, 0, true, Format::text, false, ""},
      {3, 2, 0, false, Format::text, true,
       "\n3 unit(s) over the threshold, 2 accepted by a baseline\n"},
      {3, 0, 0, false, Format::text, true, "\n3 unit(s) over the threshold\n"},
      {0, 0, 1, false, Format::text, true,
       "\n1 entr(ies) of a strict baseline looser than the code; tighten them with "
       "--write-baseline over the whole workspace, with this run's other flags\n"},
      {0, 0, 1, true, Format::text, true,
       "\n1 entr(ies) of a strict baseline looser than the code; once nothing else fails, "
       "tighten them with --write-baseline over the whole workspace, with this run's other "
       "flags\n"},
      {1, 0, 2, false, Format::github, true,
       "\n1 unit(s) over the threshold\n2 entr(ies) of a strict baseline looser than the code; "
       "once nothing else fails, tighten them with --write-baseline over the whole workspace, "
       "with this run's other flags\n"},
      {5, 0, 0, false, Format::json, true, ""},
      {10, 0, 0, false, Format::github, true, "\n10 unit(s) over the threshold\n"},
      {8, 0, 3, false, Format::github, true,
       "\n8 unit(s) over the threshold\n3 entr(ies) of a strict baseline looser than the code; "
       "once nothing else fails, tighten them with --write-baseline over the whole workspace, "
       "with this run's other flags\n"
       "::notice title=marlox-lint::GitHub annotates at most 10 errors per step; all 11 are "
       "listed in the log\n"},
      {11, 0, 0, false, Format::text, true, "\n11 unit(s) over the threshold\n"},
  };
  for (const Case& c : cases) {
    bool fails = false;
    std::string err = testing::capture_stderr([&] {
      fails = print_summary(c.breaches, c.accepted, c.strict_loose, c.root_missed, c.format);
    });
    EXPECT_EQ(fails, c.fails) << c.breaches << " " << c.strict_loose;
    EXPECT_EQ(err, c.err) << c.breaches << " " << c.strict_loose;
  }
}

}  // namespace
}  // namespace marlox
