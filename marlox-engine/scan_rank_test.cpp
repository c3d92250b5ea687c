/*
 * Builds findings with only display, name, score and line set, and checks the order that rank
 * gives them. Higher scores come first, then paths compared component by component, then lines,
 * and input order breaks any tie that remains.
 */
#include <gtest/gtest.h>

#include "marlox-engine/scan.h"

namespace marlox {
namespace {

// The name is a label that ties each ranked finding back to the input line that made it.
Located finding(std::string display, std::uint32_t score, std::uint32_t line, std::string name) {
  Located located;
  located.display = std::move(display);
  located.unit.name = std::move(name);
  located.unit.score = score;
  located.unit.line = line;
  return located;
}

std::vector<std::string> names(const std::vector<Located>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(f.unit.name);
  return out;
}

TEST(Rank, ScoreThenPathByComponentsThenLine) {
  std::vector<Located> findings = {
      finding("a.go", 5, 1, "a.go"),
      finding("a/b.go", 5, 9, "a/b.go"),
      finding("b.go", 7, 3, "b.go@3"),
      finding("b.go", 7, 1, "b.go@1"),
      finding("../x.go", 5, 1, "../x.go"),
      finding("/abs/y.go", 5, 1, "/abs/y.go"),
      finding("a", 5, 1, "a"),
      finding("a-b.go", 5, 1, "a-b.go"),
      finding("z.go", 9, 100, "z.go"),
  };
  // z.go comes first with score 9, then b.go's two score-7 findings by line (1, then 3), then the
  // score-5 findings by path.
  rank(findings);
  // "a/b.go" sorts before "a-b.go" and "a.go" although '-' and '.' come before '/' as text.
  EXPECT_EQ(names(findings),
            (std::vector<std::string>{"z.go", "b.go@1", "b.go@3", "/abs/y.go", "../x.go", "a",
                                      "a/b.go", "a-b.go", "a.go"}));
}

TEST(Rank, SamePathApartInTheInputStillSortsByLine) {
  // The two x.go findings have y.go between them in the input, yet they still come out together,
  // ordered by line.
  std::vector<Located> findings = {finding("x.go", 5, 9, "x@9"), finding("y.go", 5, 1, "y@1"),
                                   finding("x.go", 5, 2, "x@2")};
  rank(findings);
  EXPECT_EQ(names(findings), (std::vector<std::string>{"x@2", "x@9", "y@1"}));
}

TEST(Rank, IsStableForEqualKeysOnShortAndLongLists) {
  // Every finding ties on score and line, so path decides first and input order second; size 5
  // gives 0, 2, 4 (a.go) then 1, 3 (b.go).
  for (const std::size_t size : {5u, 20u, 21u, 500u}) {
    std::vector<Located> findings;
    for (std::size_t i = 0; i < size; ++i) {
      // Interleave two files so that ties are spread over the whole input.
      findings.push_back(finding(i % 2 ? "b.go" : "a.go", 3, 1, std::to_string(i)));
    }
    rank(findings);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < size; i += 2) expected.push_back(std::to_string(i));
    for (std::size_t i = 1; i < size; i += 2) expected.push_back(std::to_string(i));
    EXPECT_EQ(names(findings), expected) << size;
  }
}

}  // namespace
}  // namespace marlox
