/*
 * Checks print_summary across the text, github and json formats through a table of cases,
 * capturing standard error for each case.
 */
#include "marlox-lint/run_summary.h"

#include <gtest/gtest.h>

#include "marlox-lint/capture_for_test.h"
#include "marlox-report/github_report.h"
#include "marlox-report/json_report.h"
#include "marlox-report/text_report.h"

namespace marlox {
namespace {

// Each case gives the tally's counts, the format, whether the run fails and the exact
// standard-error text; strict_unused and revision stay at zero or empty.
TEST(RunSummary, SaysWhatFailsAsTheFormatWants) {
  struct Case {
    std::size_t breaches, accepted, strict_loose;
    bool root_missed;
    const ReportFormat* format;
    bool fails;
    std::string err;
  } cases[] = {
      {0, 4, 0, true, &text_format(), false, ""},
      {3, 2, 0, false, &text_format(), true,
       "\n3 unit(s) over the threshold, 2 accepted by a baseline\n"},
      {3, 0, 0, false, &text_format(), true, "\n3 unit(s) over the threshold\n"},
      {0, 0, 1, false, &text_format(), true,
       "\n1 entr(ies) of a strict baseline looser than the code; tighten them with "
       "--write-baseline over the whole workspace, with this run's other flags\n"},
      {0, 0, 1, true, &text_format(), true,
       "\n1 entr(ies) of a strict baseline looser than the code; once nothing else fails, "
       "tighten them with --write-baseline over the whole workspace, with this run's other "
       "flags\n"},
      {1, 0, 2, false, &github_format(), true,
       "\n1 unit(s) over the threshold\n2 entr(ies) of a strict baseline looser than the code; "
       "once nothing else fails, tighten them with --write-baseline over the whole workspace, "
       "with this run's other flags\n"},
      {5, 0, 0, false, &json_format(), true, ""},
      {10, 0, 0, false, &github_format(), true, "\n10 unit(s) over the threshold\n"},
      {8, 0, 3, false, &github_format(), true,
       "\n8 unit(s) over the threshold\n3 entr(ies) of a strict baseline looser than the code; "
       "once nothing else fails, tighten them with --write-baseline over the whole workspace, "
       "with this run's other flags\n"
       "::notice title=marlox-lint::GitHub annotates at most 10 errors per step; all 11 are "
       "listed in the log\n"},
      {11, 0, 0, false, &text_format(), true, "\n11 unit(s) over the threshold\n"},
  };
  // The first case, 4 accepted units with no breaches, shows that accepted units alone never fail
  // a run. The json case shows that a failing run can print nothing. The github cases show that
  // the notice appears at 11 failing items but not at 10, and the text case shows no notice even
  // at 11.
  for (const Case& c : cases) {
    bool fails = false;
    std::string err = testing::capture_stderr([&] {
      fails = print_summary(Tally{.breaches = c.breaches,
                                  .accepted = c.accepted,
                                  .strict_loose = c.strict_loose,
                                  .root_missed = c.root_missed,
                                  .revision = {}},
                            *c.format);
    });
    // The counts are streamed with each failure so the failing row can be found.
    EXPECT_EQ(fails, c.fails) << c.breaches << " " << c.strict_loose;
    EXPECT_EQ(err, c.err) << c.breaches << " " << c.strict_loose;
  }
}

}  // namespace
}  // namespace marlox
