#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "marlox-base/paths.h"
#include "marlox-engine/scan.h"

namespace marlox {

namespace {

// Findings are counted in 32 bits in the sort keys, which keeps them at 16 bytes each.
using Index = std::uint32_t;

struct RankKey {
  std::uint32_t score;
  std::uint32_t line;
  Index path;
  Index index;  // into the findings as given
};

// The sort key of each finding, its path given as the group of its display text: the
// findings of one file sit next to each other, one group per run of equal texts. Answers
// the distinct display paths, one per group.
std::vector<std::filesystem::path> group_by_path(const std::vector<Located>& findings,
                                                 std::vector<RankKey>& keys) {
  std::vector<std::filesystem::path> paths;
  keys.reserve(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i == 0 || findings[i].display != findings[i - 1].display) {
      paths.emplace_back(findings[i].display.str());
    }
    const Unit& unit = findings[i].unit;
    keys.push_back(RankKey{unit.score, unit.line, static_cast<Index>(paths.size() - 1),
                           static_cast<Index>(i)});
  }
  return paths;
}

// Replaces each key's group by the position of its path among the distinct paths in path
// order; equal paths share a position. Each path is parsed and ordered only once, so the
// sort itself compares integers.
void place_paths(const std::vector<std::filesystem::path>& paths, std::vector<RankKey>& keys) {
  std::vector<Index> by_path(paths.size());
  std::iota(by_path.begin(), by_path.end(), Index{0});
  std::sort(by_path.begin(), by_path.end(),
            [&](Index a, Index b) { return compare_paths(paths[a], paths[b]) < 0; });
  std::vector<Index> position_of_group(paths.size());
  Index position = 0;
  for (std::size_t k = 0; k < by_path.size(); ++k) {
    if (k > 0 && compare_paths(paths[by_path[k - 1]], paths[by_path[k]]) != 0) ++position;
    position_of_group[by_path[k]] = position;
  }
  for (RankKey& key : keys) key.path = position_of_group[key.path];
}

bool ranks_before(const RankKey& a, const RankKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.path != b.path) return a.path < b.path;
  if (a.line != b.line) return a.line < b.line;
  return a.index < b.index;  // as given: the order is total, so the sort needs no buffer
}

// Moves the finding at `keys[k].index` to position k for every k, in place, following the
// cycles of the permutation; the indexes in `keys` are used up.
void permute(std::vector<Located>& findings, std::vector<RankKey>& keys) {
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    Located held = std::move(findings[start]);
    std::size_t k = start;
    while (keys[k].index != start) {
      const std::size_t from = keys[k].index;
      findings[k] = std::move(findings[from]);
      keys[k].index = static_cast<Index>(k);
      k = from;
    }
    findings[k] = std::move(held);
    keys[k].index = static_cast<Index>(k);
  }
}

}  // namespace

void rank(std::vector<Located>& findings) {
  if (findings.size() > std::numeric_limits<Index>::max()) {
    throw std::length_error("more findings than a ranking counts");
  }
  std::vector<RankKey> keys;
  place_paths(group_by_path(findings, keys), keys);
  std::sort(keys.begin(), keys.end(), ranks_before);
  permute(findings, keys);
}

}  // namespace marlox
