// Very deep Java trees are named and scored on the scanner's worker stacks.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "marlox-core/collect.h"
#include "marlox-core/depth_testing.h"
#include "marlox-core/walk.h"
#include "marlox-lang-java/java_testing.h"

namespace marlox::java {
namespace {

using marlox::testing::repeat;
using marlox::testing::run_on_worker_stack;
// Deep enough that walking the tree by plain recursion would need far more stack than usual.
constexpr int kDepth = 50000;

TEST(JavaDepth, FiftyThousandLevels) {
  struct Case {
    const char* title;
    std::string source;
    std::string name;
    std::uint32_t score;
  };
  // Each nested if adds 1 plus its depth, so n levels give n(n+1)/2; for 50000 that is 1250025000.
  // The product 2500050000 overflows int, hence 64 bits, while the sum still fits in uint32.
  const std::uint64_t if_sum = std::uint64_t{kDepth} * (kDepth + 1) / 2;
  const Case cases[] = {
      {"ifs in a method",
       "class A {\n void m() {\n" + repeat("if (a) {\n", kDepth) + repeat("}\n", kDepth) + "}\n}\n",
       "m()", static_cast<std::uint32_t>(if_sum)},
      {"blocks in a static initializer",
       "class A {\n static {\n" + repeat("{", kDepth) + repeat("}", kDepth) + "\n }\n}\n",
       "<static>", 0},
      {"lambdas returning lambdas in a field",
       "class A {\n Supplier s = " + repeat("() -> ", kDepth) + "0;\n}\n", "s", 0},
      {"lambdas passed to calls in a field",
       "class A {\n Object s = " + repeat("f(() -> ", kDepth) + "0" + repeat(")", kDepth) +
           ";\n}\n",
       "s", 0},
      {"parentheses in a method",
       "class A {\n boolean m() {\n return " + repeat("(", kDepth) + "a && b" +
           repeat(")", kDepth) + " || c;\n }\n}\n",
       "m()", 2},
      {"ternaries in a method",
       "class A {\n int m() {\n return " + repeat("a ? 1 : ", kDepth) + "0;\n }\n}\n", "m()",
       static_cast<std::uint32_t>(if_sum)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<Unit> units;
    // The analysis runs on a thread with the scanner's worker stack size, not on the test thread's
    // stack.
    run_on_worker_stack([&] { units = testing::analyze_java(c.source); });
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].name, c.name);
    EXPECT_EQ(units[0].score, c.score);
  }
}

// Classes nested past the limit are left unopened: what lies above is still reported.
TEST(JavaDepth, ContainersPastTheLimitAreNotOpened) {
  const auto nested = [](std::uint32_t classes) {
    return repeat("class A { void m() {} ", static_cast<int>(classes)) +
           repeat("}", static_cast<int>(classes));
  };
  // Exactly at the limit and one past it, so both sides of the boundary are checked.
  for (const std::uint32_t classes : {kMaxContainerDepth, kMaxContainerDepth + 1}) {
    SCOPED_TRACE(classes);
    const std::string source = nested(classes);
    bool too_deep = false;
    std::vector<Unit> units;
    run_on_worker_stack([&] {
      const auto tree = testing::parse(source);
      units = analyze_unnumbered(tree.get(), source, JAVA.compiled(), true, false, &too_deep);
    });
    EXPECT_EQ(too_deep, classes > kMaxContainerDepth);
    // In both cases one method per opened class is reported; past the limit the innermost class,
    // with its method, is left out.
    ASSERT_EQ(units.size(), kMaxContainerDepth);
    // Container names join the class names with "::", so k classes named A give k + 2(k-1) = 3k-2
    // characters; for k = 3, "A::A::A" has 7.
    EXPECT_EQ(units.back().container->size(), 3 * kMaxContainerDepth - 2);
  }
}

}  // namespace
}  // namespace marlox::java
