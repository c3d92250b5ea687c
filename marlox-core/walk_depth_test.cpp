// Very deep trees are scored on the scanner's worker stacks without overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <limits>
#include <string>

#include "marlox-core/collect.h"
#include "marlox-core/depth_testing.h"
#include "marlox-core/walk.h"
#include "marlox-lang-go/go_testing.h"

namespace marlox {
namespace {

using marlox::testing::repeat;
using marlox::testing::run_on_worker_stack;
// Far deeper than real code, yet every expected score below counts all of its levels, so these
// shapes stay inside kMaxTreeDepth.
constexpr int kDepth = 50000;

TEST(WalkDepth, FiftyThousandLevels) {
  struct Case {
    const char* title;
    std::string source;
    std::uint32_t function_score;
    std::uint32_t toplevel_score;
  };
  // Each if adds 1 plus the nesting it stands at, 0 for the outermost up to kDepth - 1, so the ifs
  // sum to 1 + 2 + ... + kDepth = 50,000 × 50,001 / 2 = 1,250,025,000, still below 2^32.
  const std::uint64_t if_sum = std::uint64_t{kDepth} * (kDepth + 1) / 2;
  // Blocks only deepen the tree and score nothing; the parenthesised cases expect one per boolean
  // operator, && and ||, however many parentheses stand between them, and the top-level var's
  // expression is scored in the top-level unit.
  const Case cases[] = {
      {"blocks", "package p\nfunc f() {\n" + repeat("{", kDepth) + repeat("}", kDepth) + "\n}\n", 0,
       0},
      {"ifs",
       "package p\nfunc f() {\n" + repeat("if a {\n", kDepth) + repeat("}\n", kDepth) + "}\n",
       static_cast<std::uint32_t>(if_sum), 0},
      {"parentheses in a function",
       "package p\nfunc f() {\n\t_ = " + repeat("(", kDepth) + "a && b" + repeat(")", kDepth) +
           " || c\n}\n",
       2, 0},
      {"parentheses at top level",
       "package p\nvar x = " + repeat("(", kDepth) + "a && b" + repeat(")", kDepth) + "\n", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<Unit> units;
    // Runs the analysis on a worker stack such as the scanner's, where the depth limit has to keep
    // the recursion.
    run_on_worker_stack([&] { units = go::testing::analyze_go(c.source); });
    std::uint32_t function_score = 0;
    std::uint32_t toplevel_score = 0;
    // The top-level unit's score goes to one total and any other unit's score to the other; each
    // assignment overwrites, so these one-function sources give each total at most one unit.
    for (const Unit& unit : units) {
      (unit.origin == NameOrigin::Toplevel ? toplevel_score : function_score) = unit.score;
    }
    EXPECT_EQ(function_score, c.function_score);
    EXPECT_EQ(toplevel_score, c.toplevel_score);
  }
}

// 80,000 nested ifs add 3,200,040,000; 20,000 more inside the innermost add 80,001 each
// and would carry the score past 2^32, wrapping it around to a small number.
TEST(WalkDepth, ScoresStopAtTheLargestValue) {
  constexpr int kNested = 80000;
  // Each innermost if stands at nesting 80,000 and adds 80,001; the 20,000 of them add
  // 1,600,020,000, taking the total to 4,800,060,000, past 4,294,967,295.
  constexpr int kInnermost = 20000;
  const std::string source = "package p\nfunc f() {\n" + repeat("if a {\n", kNested) +
                             repeat("if a {}\n", kInnermost) + repeat("}\n", kNested) + "}\n";
  std::vector<Unit> units;
  run_on_worker_stack([&] { units = go::testing::analyze_go(source); });
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front().score, std::numeric_limits<std::uint32_t>::max());
}

// Past the depth the analysis follows, it stops without failing, keeps what it scored
// above that depth and says that it stopped.
TEST(WalkDepth, BeyondTheLimitTheAnalysisStopsAndSaysSo) {
  // Each of these shapes adds one or more syntax levels per repetition.
  constexpr int kPast = static_cast<int>(kMaxTreeDepth) + 1000;
  const std::uint64_t shallow_ifs = 1000;
  // 1 + 2 + ... + 1,000 = 500,500, the full score of the shallow case.
  const std::uint64_t shallow_sum = shallow_ifs * (shallow_ifs + 1) / 2;
  struct Case {
    const char* title;
    std::string source;
    bool too_deep;
  };
  // The 251,000 / 3 = 83,666 nested ifs pass the limit only because each if brings at least three
  // levels; the else-if and boolean chains repeat 251,000 times.
  const Case cases[] = {
      {"nested ifs",
       "package p\nfunc f() {\n" + repeat("if a {\n", kPast / 3) + repeat("}\n", kPast / 3) + "}\n",
       true},
      {"an else-if chain", "package p\nfunc f() {\n" + repeat("if a {} else ", kPast) + "{}\n}\n",
       true},
      {"a boolean chain", "package p\nvar x = a" + repeat(" && a", kPast) + "\n", true},
      {"nested ifs above the limit",
       "package p\nfunc f() {\n" + repeat("if a {\n", static_cast<int>(shallow_ifs)) +
           repeat("}\n", static_cast<int>(shallow_ifs)) + "}\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Starts opposite to the expected flag, so the check passes only if the analysis writes it.
    bool too_deep = !c.too_deep;
    std::vector<Unit> units;
    run_on_worker_stack([&] {
      const auto tree = go::testing::parse(c.source);
      units = analyze_unnumbered(tree.get(), c.source, go::GO.compiled(), true, false, &too_deep);
    });
    EXPECT_EQ(too_deep, c.too_deep);
    // Even past the limit the analysis returns units, holding what it scored above that depth.
    ASSERT_FALSE(units.empty());
    if (!c.too_deep) {
      EXPECT_EQ(units.front().score, shallow_sum);
    }
  }
}

}  // namespace
}  // namespace marlox
