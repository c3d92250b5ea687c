/*
 * Checks the github format end to end: breaching findings become error annotations in findings
 * order, findings under threshold or equal to their baseline produce nothing, and loose entries
 * follow as errors or warnings by their strict flag. The same findings are reported twice, first
 * against per-domain baselines, then against a workspace baseline that also records the finding of
 * domain 1.
 */
#include "marlox-report/github_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;

TEST(GithubReport, BreachesThenLooseEntryAnnotations) {
  ::unsetenv("GITHUB_WORKSPACE");
  // The api threshold of 20 is the one quoted in the S::Run annotation below.
  Workspace ws = testing::workspace({testing::domain("api", "/ws/api", 20)});
  // worse (26) exceeds its baseline of 20; S::Run (22, domain 1) is over threshold 20 with no
  // baseline at first; kept (30) equals its baseline and small (3) stays under, so neither of the
  // last two is annotated.
  std::vector<Located> findings = {
      finding({.key = "a.go", .name = "worse", .score = 26, .line = 4, .display = "a.go"}),
      finding({.key = "a.go",
               .name = "Run",
               .score = 22,
               .container = "S",
               .domain = 1,
               .line = 9,
               .display = "api/a.go"}),
      finding({.key = "a.go", .name = "kept", .score = 30}),
      finding({.key = "a.go", .name = "small", .score = 3}),
  };
  BaselineMap baselines;
  // Baseline 0 records worse at 20 and kept at 30 under key a.go; Run is not in it yet.
  baselines[0].entries["a.go"] = {{"worse", 20}, {"kept", 30}};
  // Loose entries stand on the first line of their baseline file: errors under a strict
  // baseline, else warnings.
  const std::vector<ReportedLooseEntry> loose = {{"root",
                                                  "x.go",
                                                  "f",
                                                  20,
                                                  LooseReason::unmatched,
                                                  {},
                                                  {},
                                                  true,
                                                  "/ws/.marlox-lint-baseline.json"},
                                                 {"api",
                                                  "y.go",
                                                  "g",
                                                  20,
                                                  LooseReason::lower,
                                                  18,
                                                  {},
                                                  false,
                                                  "/ws/api/.marlox-lint-baseline.json"}};
  const RunNotes notes;
  // A fresh Judge per call lets the same findings be judged with or without a workspace baseline;
  // write must return an empty error code.
  const auto report = [&](bool workspace_baseline, const std::vector<ReportedLooseEntry>& entries) {
    const Judge judge{ws, baselines, workspace_baseline};
    // nullptr for the unused markers, so the unused section is skipped.
    const RunResults results{findings, judge, entries, nullptr, 0, 0, notes, {}, std::nullopt};
    StringSink out;
    EXPECT_FALSE(github_format().write(results, ReportOptions{}, out));
    return out.take();
  };
  EXPECT_EQ(report(false, loose),
            "::error file=a.go,line=4,title=marlox-lint::a.go:4: worse scores 26, above its "
            "baselined 20\n"
            "::error file=api/a.go,line=9,title=marlox-lint::api/a.go:9: S::Run scores 22, over "
            "the threshold of 20\n"
            "::error file=/ws/.marlox-lint-baseline.json,line=1,title=marlox-lint::root: x.go: f "
            "is baselined at 20 but matched nothing in this scan\n"
            "::warning file=/ws/api/.marlox-lint-baseline.json,line=1,title=marlox-lint::api: "
            "y.go: g is baselined at 20 but scores 18\n");

  // A workspace baseline accepts findings of every domain under index 0.
  baselines[0].entries["a.go"]["S::Run"] = 21;
  // With the workspace baseline recording S::Run at 21, its 22 is judged against 21 instead; no
  // loose entries are passed, so only the two breaches remain.
  EXPECT_EQ(report(true, {}),
            "::error file=a.go,line=4,title=marlox-lint::a.go:4: worse scores 26, above its "
            "baselined 20\n"
            "::error file=api/a.go,line=9,title=marlox-lint::api/a.go:9: S::Run scores 22, above "
            "its baselined 21\n");
}

}  // namespace
}  // namespace marlox
