/*
 * Tests the judging rules shared by the run driver and the reports: thresholds, the strict over
 * test, suppression markers, the over list, and breaches judged against per-domain or workspace
 * baselines. It also tests the names and detail texts of loose baseline entries. Findings and
 * workspaces come from the test helpers, and the cases rely on their defaults.
 */
#include "marlox-engine/report.h"

#include <gtest/gtest.h>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using testing::finding;
using testing::workspace;

TEST(Report, ThresholdIsPerLanguageElseTheDomains) {
  Workspace ws = workspace({testing::domain("api", "/ws/api", 20)});
  // Only domain 1 gets a php threshold, so a php finding in domain 0 still falls back to that
  // domain's own threshold of 15.
  ws.domains[1].thresholds["php"] = 8;
  EXPECT_EQ(threshold_of(finding({.domain = 1, .language = "php"}), ws), 8u);
  EXPECT_EQ(threshold_of(finding({.domain = 1, .language = "go"}), ws), 20u);
  EXPECT_EQ(threshold_of(finding({.domain = 0, .language = "php"}), ws), 15u);

  // Over means strictly greater.
  EXPECT_FALSE(is_over(finding({.score = 15}), ws));
  // A finding in domain 0 meets that domain's threshold of 15: a score of 15 is not over, and 16
  // is.
  EXPECT_TRUE(is_over(finding({.score = 16}), ws));
}

TEST(Report, OnlyAMarkerWithAReasonSuppresses) {
  EXPECT_TRUE(validly_suppressed(finding({.suppression = SuppressionState::Marked}).unit));
  EXPECT_FALSE(
      validly_suppressed(finding({.suppression = SuppressionState::MarkedWithoutReason}).unit));
  EXPECT_FALSE(validly_suppressed(finding({}).unit));
}

TEST(Report, BreachesAreTheOverListMinusAcceptedFindings) {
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
  // The baseline accepts a finding whose score does not exceed its recorded one: accepted scores
  // 30 against 30 and passes, while worse scores 30 against 29 and stays a breach. The finding new
  // has no entry at all.
  baselines[0].entries["a.go"] = {{"accepted", 30}, {"worse", 29}, {"other", 30}};

  auto names = [](const std::vector<const Located*>& list) {
    std::vector<std::string> out;
    for (const Located* f : list) out.push_back(f->unit.name);
    return out;
  };
  // under drops out as not over its threshold, and quiet as validly suppressed; noreason stays
  // because its marker has no reason.
  EXPECT_EQ(names(over_list(findings, ws)),
            (std::vector<std::string>{"accepted", "worse", "new", "noreason", "other"}));
  // Each domain is judged by its own baseline; domain 1 has none.
  EXPECT_EQ(names(breaches(findings, ws, baselines, false)),
            (std::vector<std::string>{"worse", "new", "noreason", "other"}));
  // A workspace baseline, under index 0, serves every domain.
  EXPECT_EQ(names(breaches(findings, ws, baselines, true)),
            (std::vector<std::string>{"worse", "new", "noreason"}));
  // Finding 6 is in domain 1: without a workspace baseline it has no loaded baseline, and with one
  // it uses index 0.
  EXPECT_EQ(applicable_baseline(findings[6], baselines, false), nullptr);
  EXPECT_EQ(applicable_baseline(findings[6], baselines, true), &baselines[0]);
}

TEST(Report, ReasonTexts) {
  // One entry is reused across the cases; each case sets reason, score and threshold, so nothing
  // carries over from the previous case.
  ReportedLooseEntry entry;
  struct Case {
    LooseReason reason;
    std::optional<std::uint32_t> score, threshold;
    std::string_view name, detail;
  } cases[] = {
      {LooseReason::unmatched, {}, {}, "unmatched", "matched nothing in this scan"},
      {LooseReason::suppressed, {}, {}, "suppressed", "is suppressed"},
      {LooseReason::not_over_threshold, 14, 15, "not_over_threshold",
       "scores 14, not over its threshold of 15"},
      {LooseReason::lower, 16, {}, "lower", "scores 16"},
  };
  for (const Case& c : cases) {
    entry.reason = c.reason;
    entry.score = c.score;
    entry.threshold = c.threshold;
    EXPECT_EQ(reason_name(c.reason), c.name);
    EXPECT_EQ(reason_detail(entry), c.detail);
  }
}

}  // namespace
}  // namespace marlox
