/*
 * Exercises the verdict functions on findings built by the test fixtures: per-language thresholds,
 * strict "over", suppression by marker, and the full set of verdicts with per-domain and workspace
 * baselines. The expectations take 15 as the threshold of a domain given none, and show that the
 * fixture findings are recorded under "a.go" by name.
 */
#include "marlox-engine/verdict.h"

#include <gtest/gtest.h>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using testing::finding;
using testing::workspace;

TEST(Verdict, ThresholdIsPerLanguageElseTheDomains) {
  Workspace ws = workspace({testing::domain("api", "/ws/api", 20)});
  ws.domains[1].thresholds["php"] = 8;
  // Domain 1 gives php 8 from the per-language map, while go falls back to the domain's 20. Domain
  // 0 ignores domain 1's php entry and gives 15.
  EXPECT_EQ(threshold_of(finding({.domain = 1, .language = "php"}), ws), 8u);
  EXPECT_EQ(threshold_of(finding({.domain = 1, .language = "go"}), ws), 20u);
  EXPECT_EQ(threshold_of(finding({.domain = 0, .language = "php"}), ws), 15u);

  // Over means strictly greater.
  EXPECT_FALSE(is_over(finding({.score = 15}), ws));
  // 15 against a threshold of 15 is not over; 16 is.
  EXPECT_TRUE(is_over(finding({.score = 16}), ws));
}

TEST(Verdict, OnlyAMarkerWithAReasonSuppresses) {
  EXPECT_TRUE(validly_suppressed(finding({.suppression = SuppressionState::Marked}).unit));
  EXPECT_FALSE(
      validly_suppressed(finding({.suppression = SuppressionState::MarkedWithoutReason}).unit));
  // A finding built with no suppression state is not suppressed.
  EXPECT_FALSE(validly_suppressed(finding({}).unit));
}

TEST(Verdict, BreachesAreTheOverListMinusAcceptedFindings) {
  Workspace ws = workspace({testing::domain("api", "/ws/api")});
  std::vector<Located> findings = {
      finding({.name = "accepted", .score = 30}),
      finding({.name = "worse", .score = 30}),
      finding({.name = "new", .score = 20}),
      finding({.name = "under", .score = 10}),
      finding({.name = "quiet", .score = 40, .suppression = SuppressionState::Marked}),
      finding(
          {.name = "noreason", .score = 40, .suppression = SuppressionState::MarkedWithoutReason}),
      finding({.name = "other", .score = 30, .domain = 1}),
  };
  BaselineMap baselines;
  // "accepted" is recorded at its own score of 30, and "worse" at 29, below its 30. "other" is
  // recorded only under key 0, so it is accepted only when a workspace baseline makes every domain
  // use key 0.
  baselines[0].entries["a.go"] = {{"accepted", 30}, {"worse", 29}, {"other", 30}};

  auto names = [](const std::vector<const Located*>& list) {
    std::vector<std::string> out;
    for (const Located* f : list) out.push_back(f->unit.name);
    return out;
  };
  // "under" (10) and "quiet" (validly suppressed) drop out. "noreason" stays, because a marker
  // without a reason suppresses nothing.
  EXPECT_EQ(names(over_list(findings, ws)),
            (std::vector<std::string>{"accepted", "worse", "new", "noreason", "other"}));
  // Each domain is judged by its own baseline; domain 1 has none.
  EXPECT_EQ(names(breaches(findings, Judge{ws, baselines, false})),
            (std::vector<std::string>{"worse", "new", "noreason", "other"}));
  // A workspace baseline, under index 0, serves every domain.
  EXPECT_EQ(names(breaches(findings, Judge{ws, baselines, true})),
            (std::vector<std::string>{"worse", "new", "noreason"}));
  // Every unit's verdict, with the score its baseline records.
  std::vector<std::pair<Verdict, std::optional<std::uint32_t>>> verdicts;
  for (const Located& f : findings) {
    // A Judge without a revision, so the verdicts come from thresholds, markers and the domain
    // baselines alone.
    const Judged judged = Judge{ws, baselines, false}(f);
    verdicts.emplace_back(judged.verdict, judged.recorded);
    EXPECT_EQ(judged.threshold, 15u);
  }
  using V = Verdict;
  // Only accepted and worsened carry a recorded score here. "new" and "noreason" are not in the
  // baseline, and "other" looks in domain 1's absent baseline.
  EXPECT_EQ(verdicts, (std::vector<std::pair<Verdict, std::optional<std::uint32_t>>>{
                          {V::accepted, 30},
                          {V::worsened, 29},
                          {V::over, std::nullopt},
                          {V::under, std::nullopt},
                          {V::suppressed, std::nullopt},
                          {V::over, std::nullopt},
                          {V::over, std::nullopt}}));
  // Domain 1 has no loaded baseline, so it gets nothing unless the workspace baseline at key 0 is
  // used.
  EXPECT_EQ(applicable_baseline(findings[6], baselines, false), nullptr);
  EXPECT_EQ(applicable_baseline(findings[6], baselines, true), &baselines[0]);
}

}  // namespace
}  // namespace marlox
