// Very deep TypeScript and TSX trees are scored on the scanner's worker stacks
// without overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "marlox-core/depth_testing.h"
#include "marlox-lang-ts/ts_testing.h"

namespace marlox::ts {
namespace {

using marlox::testing::repeat;
using marlox::testing::run_on_worker_stack;
constexpr int kDepth = 50000;

TEST(TsDepth, FiftyThousandLevelsInBothDialects) {
  struct Case {
    const char* title;
    std::string source;
    std::uint32_t unit_score;
    std::uint32_t toplevel_score;
  };
  // The n-th nested if adds n, so the unit scores 1 + 2 + … + 50000 = 1,250,025,000, computed in
  // 64 bits and still within uint32.
  const std::uint64_t if_sum = std::uint64_t{kDepth} * (kDepth + 1) / 2;
  const Case cases[] = {
      {"blocks", "function f() {\n" + repeat("{", kDepth) + repeat("}", kDepth) + "\n}\n", 0, 0},
      {"ifs", "function f() {\n" + repeat("if (a) {\n", kDepth) + repeat("}\n", kDepth) + "}\n",
       static_cast<std::uint32_t>(if_sum), 0},
      // Each arrow nests the next one level deeper; the innermost ternary is at the bottom.
      {"arrows", "const f = " + repeat("() => ", kDepth) + "(a ? 1 : 2);\n", kDepth, 0},
      {"parentheses at top level",
       "const x = " + repeat("(", kDepth) + "a && b" + repeat(")", kDepth) + " || c;\n", 0, 2},
  };
  // Each case runs under both grammars, whose node ids differ.
  for (const CompiledLanguage* compiled : {&compiled_typescript(), &compiled_tsx()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      std::vector<Unit> units;
      run_on_worker_stack([&] { units = testing::analyze_ts(c.source, *compiled); });
      std::uint32_t unit_score = 0;
      std::uint32_t toplevel_score = 0;
      // Scores are assigned, not summed, so each expectation is the score of the last unit of that
      // origin; a source with no such unit expects 0.
      for (const Unit& unit : units) {
        (unit.origin == NameOrigin::Toplevel ? toplevel_score : unit_score) = unit.score;
      }
      EXPECT_EQ(unit_score, c.unit_score);
      EXPECT_EQ(toplevel_score, c.toplevel_score);
    }
  }
}

}  // namespace
}  // namespace marlox::ts
