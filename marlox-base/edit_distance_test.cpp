#include "marlox-base/edit_distance.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

TEST(EditDistanceTest, CountsScalarValues) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"threshold", "thresold", 1},
      {"strict_baseline", "strict-baseline", 1},
      {"kitten", "sitting", 3},
      {"pyhton", "python", 2},
      {"abc", "xyz", 3},
      {"é", "e", 1},      // one substitution, though "é" is two bytes
      {"日本", "日", 1},  // one deletion of a three-byte character
      {"\xff", "a", 1},   // an invalid byte counts as one value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.expected) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace marlox
