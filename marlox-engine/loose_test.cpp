/*
 * Tests judge_loose and the loose-entry texts against a workspace with the "api" domain. Fixture
 * holds the inputs and builds the LooseScope on each judge call, while loose builds the entry
 * expected for "a.go" in that domain. Cases cover each reason, per-language thresholds, runs that
 * judge nothing, and a workspace baseline.
 */
#include "marlox-engine/loose.h"

#include <gtest/gtest.h>

#include <functional>

#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

using marlox::testing::finding;
using State = SuppressionState;

// Domain 1 ("api", threshold 15, at /ws/api) holds every finding below.
struct Fixture {
  Workspace workspace = testing::workspace({testing::domain("api", "/ws/api")});
  std::vector<Located> findings;
  BaselineMap baselines;
  std::optional<std::filesystem::path> workspace_baseline;
  bool partial = false;
  std::vector<std::filesystem::path> scanned = {"/ws"};

  LooseJudgement judge() const {
    // LooseScope only refers to scanned, so the scope is built for each call while the fixture
    // keeps scanned alive.
    return judge_loose(baselines, findings, workspace,
                       LooseScope{workspace_baseline, partial, scanned});
  }
};

// The messages of the entries, one a line.
std::string texts(const LooseJudgement& judgement) {
  std::string lines;
  for (const ReportedLooseEntry& entry : judgement.loose) lines += loose_entry_text(entry) + "\n";
  return lines;
}

// Fields follow ReportedLooseEntry's order; the file is where the api domain's baseline is
// expected, and strict is false.
ReportedLooseEntry loose(std::string unit, std::uint32_t recorded, LooseReason reason,
                         std::optional<std::uint32_t> score = {},
                         std::optional<std::uint32_t> threshold = {}) {
  return {"api",     "a.go", std::move(unit),
          recorded,  reason, score,
          threshold, false,  "/ws/api/.marlox-lint-baseline.json"};
}

TEST(Loose, ClassifiesEachEntryAgainstItsFindings) {
  Fixture f;
  auto add = [&](std::string name, std::uint32_t score, State state = State::NotMarked) {
    f.findings.push_back(
        finding({.name = std::move(name), .score = score, .domain = 1, .suppression = state}));
  };
  add("worse", 25);
  add("same", 20);
  add("lower", 16);
  add("under", 14);
  add("renamed_new", 30);
  add("quiet", 30, State::Marked);
  add("noreason", 14, State::MarkedWithoutReason);
  add("twice", 18);
  add("twice", 30);
  add("half", 40, State::Marked);
  add("half", 9);
  add("half", 12);
  f.findings.push_back(finding({.name = "m", .score = 3, .container = "C", .domain = 1}));
  f.findings.push_back(finding({.name = "root_only", .score = 3, .domain = 0}));
  f.baselines[1].entries["a.go"] = {{"worse", 20},    {"same", 20},        {"lower", 20},
                                    {"under", 20},    {"renamed_old", 20}, {"quiet", 20},
                                    {"noreason", 20}, {"twice", 25},       {"half", 20},
                                    {"C::m", 20},     {"root_only", 20}};

  // With threshold 15, worse (25) and same (20) reach their records, and twice's highest score,
  // 30, reaches 25, so none of them is loose. renamed_new has no entry and is never reported.
  // noreason, marked without a reason, still counts with 14, while quiet's only finding is
  // suppressed. m's unit is qualified by its container as C::m.
  const LooseJudgement judgement = f.judge();
  std::vector<ReportedLooseEntry> expected = {
      loose("C::m", 20, LooseReason::not_over_threshold, 3, 15),
      loose("half", 20, LooseReason::not_over_threshold, 12, 15),
      loose("lower", 20, LooseReason::lower, 16),
      loose("noreason", 20, LooseReason::not_over_threshold, 14, 15),
      loose("quiet", 20, LooseReason::suppressed),
      loose("renamed_old", 20, LooseReason::unmatched),
      // Only the findings of the baseline's own domain take part.
      loose("root_only", 20, LooseReason::unmatched),
      loose("under", 20, LooseReason::not_over_threshold, 14, 15),
  };
  // Entries come in unit-name order, where "C::m" sorts before the lowercase names.
  EXPECT_EQ(judgement.loose, expected);
  EXPECT_EQ(texts(judgement),
            "api: a.go: C::m is baselined at 20 but scores 3, not over its threshold of 15\n"
            "api: a.go: half is baselined at 20 but scores 12, not over its threshold of 15\n"
            "api: a.go: lower is baselined at 20 but scores 16\n"
            "api: a.go: noreason is baselined at 20 but scores 14, not over its threshold of 15\n"
            "api: a.go: quiet is baselined at 20 but is suppressed\n"
            "api: a.go: renamed_old is baselined at 20 but matched nothing in this scan\n"
            "api: a.go: root_only is baselined at 20 but matched nothing in this scan\n"
            "api: a.go: under is baselined at 20 but scores 14, not over its threshold of 15\n");
}

TEST(Loose, TheThresholdIsTheFindingsOwn) {
  Fixture f;
  // The php threshold of 30 applies to the php finding: 25 is over the default 15 but not over 30,
  // so the entry reports threshold 30.
  f.workspace.domains[1].thresholds["php"] = 30;
  f.findings.push_back(finding({.name = "p", .score = 25, .domain = 1, .language = "php"}));
  f.baselines[1].entries["a.go"] = {{"p", 26}};
  EXPECT_EQ(f.judge().loose, std::vector<ReportedLooseEntry>{
                                 loose("p", 26, LooseReason::not_over_threshold, 25, 30)});
}

TEST(Loose, PartialRunsAndPartialScansJudgeNothing) {
  struct Case {
    std::string_view what;
    std::function<void(Fixture&)> narrow;
  } cases[] = {
      {"stdin, --domain or --lang", [](Fixture& f) { f.partial = true; }},
      {"subdirectory",
       [](Fixture& f) {
         // "/ws/api/sub" lies inside the domain and "/ws/apis" only shares a prefix with
         // "/ws/api", so neither covers it and both baselines count as not judged.
         f.scanned = {"/ws/api/sub", "/ws/apis"};
       }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.baselines[0].entries["gone.go"] = {{"f", 20}};
    f.baselines[1].entries["gone.go"] = {{"f", 20}};
    c.narrow(f);
    const LooseJudgement judgement = f.judge();
    EXPECT_TRUE(judgement.loose.empty()) << c.what;
    EXPECT_EQ(judgement.not_judged, 2u) << c.what;
  }

  // Scanning the domain itself is enough for its baseline.
  Fixture f;
  f.baselines[1].entries["gone.go"] = {{"f", 20}};
  // Baseline 0 is absent here, so the single entry is baseline 1's gone.go f, unmatched because no
  // finding exists.
  f.scanned = {"/elsewhere", "/ws/api"};
  EXPECT_EQ(f.judge().loose.size(), 1u);
}

TEST(Loose, AWorkspaceBaselineCoversEveryDomain) {
  Fixture f;
  f.workspace_baseline = "ws-baseline.json";
  f.workspace.domains[0].strict_baseline = true;
  // Keys in a workspace baseline are workspace-relative. This domain 1 finding joins the group,
  // and 16 is over 15 but below 18, so the entry is lower with no threshold and takes strict from
  // domain 0.
  f.findings.push_back(finding({.key = "api/a.go", .name = "f", .score = 16, .domain = 1}));
  f.baselines[0].entries["api/a.go"] = {{"f", 18}};
  const LooseJudgement judgement = f.judge();
  ReportedLooseEntry expected{std::nullopt,       "api/a.go", "f",          18,
                              LooseReason::lower, 16,         std::nullopt, true,
                              "ws-baseline.json"};
  EXPECT_EQ(judgement.loose, std::vector<ReportedLooseEntry>{expected});
  EXPECT_EQ(texts(judgement), "baseline: api/a.go: f is baselined at 18 but scores 16\n");
}

TEST(Loose, ReasonTexts) {
  // One entry is reused; each case sets reason, score and threshold, so nothing carries over
  // between cases.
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
