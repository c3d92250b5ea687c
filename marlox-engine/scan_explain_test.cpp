// Explained scans of real code: every unit's increments add up to its score, and asking
// for an explanation changes nothing else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <string>

#include "marlox-engine/scan.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// A part of the Go standard library with parser test data (scripts/go-src.sh installs it);
// MARLOX_EXPLAIN_CORPUS names another directory, such as the whole library.
fs::path corpus_directory() {
  // The variable wins even when it names no directory; the test then skips at the is_directory
  // check below.
  if (const char* chosen = std::getenv("MARLOX_EXPLAIN_CORPUS")) return chosen;
  return "/usr/share/go-1.19/src/go";
}

// With one domain rooted at the corpus, every file lands in domain 0 and its key is relative to
// that root.
Workspace workspace_at(const fs::path& root) {
  Workspace workspace;
  workspace.root = root;
  Domain domain;
  domain.name = "root";
  domain.root = root;
  domain.baseline = root / ".marlox-lint-baseline.json";
  workspace.domains.push_back(std::move(domain));
  return workspace;
}

std::uint64_t increment_sum(const Unit& unit) {
  // The std::uint64_t{0} seed sets the accumulator type, so the total is summed in 64 bits;
  // increments 1, 2 and 3 give 6, which is then compared with unit.score.
  return std::accumulate(
      unit.increments.begin(), unit.increments.end(), std::uint64_t{0},
      [](std::uint64_t total, const Increment& increment) { return total + increment.increment; });
}

bool in_source_order(const Unit& unit) {
  return std::is_sorted(unit.increments.begin(), unit.increments.end(),
                        [](const Increment& a, const Increment& b) {
                          // Pairs compare line first and column second, and equal positions count
                          // as in order; (4,2) comes before (4,16), which comes before (9,11).
                          return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                        });
}

TEST(ExplainCorpus, IncrementsAddUpToEveryScore) {
  const fs::path corpus = corpus_directory();
  if (!fs::is_directory(corpus)) GTEST_SKIP() << corpus << " is not installed";
  const fs::path root = fs::canonical(corpus);
  const Workspace workspace = workspace_at(root);

  // The two scans differ only in the Scanner's second argument; the loop below pairs their
  // findings by index, so both outcomes must come back in the same order.
  const ScanOutcome plain = Scanner(0).scan({root}, workspace, std::nullopt);
  const ScanOutcome explained = Scanner(0, true).scan({root}, workspace, std::nullopt);
  // This stops the test before the loop can index plain.findings out of range.
  ASSERT_EQ(plain.findings.size(), explained.findings.size());
  // A scan of nothing would pass every per-unit check, so at least one file must have been read.
  ASSERT_GT(explained.scanned, 0u);

  std::size_t increments = 0;
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < explained.findings.size(); ++i) {
    const Located& with = explained.findings[i];
    const Located& without = plain.findings[i];
    EXPECT_TRUE(without.unit.increments.empty());
    // The increments are cleared on a copy so that every remaining field must match the plain unit
    // exactly.
    Located stripped = with;
    stripped.unit.increments.clear();
    EXPECT_EQ(stripped.unit, without.unit) << with.display;
    EXPECT_TRUE(in_source_order(with.unit)) << with.display << ":" << with.unit.line;
    // Mismatches are counted and reported one by one, and the loop goes on, so a single run lists
    // all of them.
    if (increment_sum(with.unit) != with.unit.score) {
      ++mismatches;
      ADD_FAILURE() << with.display << ":" << with.unit.line << " " << qualified_name(with.unit)
                    << " scores " << with.unit.score << " but its increments add up to "
                    << increment_sum(with.unit);
    }
    increments += with.unit.increments.size();
  }
  // Printed for a person reading the log; no check depends on it.
  std::cout << corpus.string() << ": " << explained.scanned << " files, "
            << explained.findings.size() << " units, " << increments << " increments, "
            << mismatches << " units whose increments do not add up\n";
}

}  // namespace
}  // namespace marlox
