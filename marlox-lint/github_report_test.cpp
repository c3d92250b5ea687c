/*
 * Checks the GitHub report on captured standard output: which findings become error annotations,
 * the baselined versus threshold wording, and the loose-entry lines appended unchanged.
 */
#include "marlox-lint/github_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "marlox-engine/findings_for_test.h"
#include "marlox-lint/capture_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;

TEST(GithubReport, BreachesThenLooseEntryAnnotations) {
  ::unsetenv("GITHUB_WORKSPACE");
  // Domain 1, api, has threshold 20. Run at 22 in that domain is reported over the threshold of 20
  // in the first run.
  Workspace ws = testing::workspace({testing::domain("api", "/ws/api", 20)});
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
  // Baselines are keyed by domain index. worse at 26 breaches its recorded 20, while kept equals
  // its recorded 30 and is not reported, nor is small at 3.
  BaselineMap baselines;
  baselines[0].entries["a.go"] = {{"worse", 20}, {"kept", 30}};
  Args args;
  args.format = Format::github;
  std::vector<std::string> loose = {"::warning title=marlox-lint::loose"};

  std::error_code error;
  std::string out = testing::capture_stdout(
      [&] { error = write_github_report(findings, args, ws, baselines, loose); });
  EXPECT_FALSE(error);
  EXPECT_EQ(out,
            "::error file=a.go,line=4,title=marlox-lint::a.go:4: worse scores 26, above its "
            "baselined 20\n"
            "::error file=api/a.go,line=9,title=marlox-lint::api/a.go:9: S::Run scores 22, over "
            "the threshold of 20\n"
            "::warning title=marlox-lint::loose\n");

  // A workspace baseline accepts findings of every domain under index 0.
  args.baseline = "b.json";
  // With args.baseline set, index 0 serves every domain, so Run's 22 is now compared with 21 and
  // reported as above its baseline.
  baselines[0].entries["a.go"]["S::Run"] = 21;
  // An empty annotation list leaves only the error lines.
  out = testing::capture_stdout(
      [&] { error = write_github_report(findings, args, ws, baselines, {}); });
  EXPECT_EQ(out,
            "::error file=a.go,line=4,title=marlox-lint::a.go:4: worse scores 26, above its "
            "baselined 20\n"
            "::error file=api/a.go,line=9,title=marlox-lint::api/a.go:9: S::Run scores 22, above "
            "its baselined 21\n");
}

}  // namespace
}  // namespace marlox
