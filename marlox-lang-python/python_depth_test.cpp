// Python nests through expressions (parentheses, lists, conditional expressions, lambdas)
// as deeply as other languages nest blocks; such files are scored on the scanner's
// worker stacks without overflowing and without quadratic walks up the tree.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "marlox-core/depth_testing.h"
#include "marlox-lang-python/python_testing.h"

namespace marlox::python {
namespace {

using marlox::testing::repeat;
using marlox::testing::run_on_worker_stack;
constexpr int kDepth = 50000;

TEST(PythonDepth, FiftyThousandLevels) {
  struct Case {
    const char* title;
    std::string source;
    std::string unit;  // the one unit's name
    std::uint32_t unit_score;
    std::uint32_t toplevel_score;
  };
  // The k-th conditional (from 0) sits in the previous one's else branch, at nesting k.
  const auto conditional_sum = static_cast<std::uint32_t>(std::uint64_t{kDepth} * (kDepth + 1) / 2);
  const Case cases[] = {
      {"parentheses in a function",
       "def f():\n    return " + repeat("(", kDepth) + "a and b" + repeat(")", kDepth) + " or c\n",
       "f", 2, 0},
      {"lists at top level", "x = " + repeat("[", kDepth) + "a or b" + repeat("]", kDepth) + "\n",
       "", 0, 1},
      {"conditional expressions in a function",
       "def f():\n    return " + repeat("a if c else ", kDepth) + "b\n", "f", conditional_sum, 0},
      {"parenthesised conditionals at top level",
       "x = " + repeat("(a if c else ", kDepth) + "b" + repeat(")", kDepth) + "\n", "", 0,
       conditional_sum},
      {"lambdas in lambdas", "f = " + repeat("lambda: ", kDepth) + "a and b\n", "f", 1, 0},
      {"a lambda deep in parentheses",
       "g = " + repeat("(", kDepth) + "lambda: a or b" + repeat(")", kDepth) + "\n", "g", 1, 0},
      {"a long boolean chain", "def f():\n    return a" + repeat(" and a", kDepth) + "\n", "f", 1,
       0},
      {"comprehensions in comprehensions",
       "def f():\n    return " + repeat("[", kDepth) + "a if b else c" +
           repeat(" for a in b]", kDepth) + "\n",
       "f", kDepth + 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<Unit> units;
    run_on_worker_stack([&] { units = testing::analyze_python(c.source); });
    std::string unit;
    std::uint32_t unit_score = 0;
    std::uint32_t toplevel_score = 0;
    for (const Unit& found : units) {
      if (found.origin == NameOrigin::Toplevel) {
        toplevel_score = found.score;
      } else {
        unit = found.name;
        unit_score = found.score;
      }
    }
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(unit_score, c.unit_score);
    EXPECT_EQ(toplevel_score, c.toplevel_score);
  }
}

}  // namespace
}  // namespace marlox::python
