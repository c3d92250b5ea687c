// Very deep trees are scored on the scanner's 256 MiB worker stacks without overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "marlox-core/walk.h"
#include "marlox-lang-go/go_testing.h"

namespace marlox {
namespace {

constexpr std::size_t kWorkerStack = 256u << 20;
constexpr int kDepth = 50000;

// Runs `task` on a thread with the scanner's stack size and waits for it.
void run_on_worker_stack(std::function<void()> task) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kWorkerStack), 0);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, &task), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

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

}  // namespace
}  // namespace marlox
