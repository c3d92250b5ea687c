// Very deep trees are scored on the scanner's 256 MiB worker stacks without overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <limits>
#include <string>

#include "marlox-core/depth_testing.h"
#include "marlox-core/walk.h"
#include "marlox-lang-go/go_testing.h"

namespace marlox {
namespace {

using marlox::testing::repeat;
using marlox::testing::run_on_worker_stack;
constexpr int kDepth = 50000;

TEST(WalkDepth, FiftyThousandLevels) {
  struct Case {
    const char* title;
    std::string source;
    std::uint32_t function_score;
    std::uint32_t toplevel_score;
  };
  const std::uint64_t if_sum = std::uint64_t{kDepth} * (kDepth + 1) / 2;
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
    run_on_worker_stack([&] { units = go::testing::analyze_go(c.source); });
    std::uint32_t function_score = 0;
    std::uint32_t toplevel_score = 0;
    for (const Unit& unit : units) {
      (unit.origin == NameOrigin::Toplevel ? toplevel_score : function_score) = unit.score;
    }
    EXPECT_EQ(function_score, c.function_score);
    EXPECT_EQ(toplevel_score, c.toplevel_score);
  }
}

// 92,681 nested ifs add 4,294,930,221; 37,078 more at nesting 0 would carry the score past
// 2^32 and wrap it around to 3.
TEST(WalkDepth, ScoresStopAtTheLargestValue) {
  constexpr int kNested = 92681;
  constexpr int kFlat = 37078;
  const std::string source = "package p\nfunc f() {\n" + repeat("if a {}\n", kFlat) +
                             repeat("if a {\n", kNested) + repeat("}\n", kNested) + "}\n";
  std::vector<Unit> units;
  run_on_worker_stack([&] { units = go::testing::analyze_go(source); });
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front().score, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace marlox
