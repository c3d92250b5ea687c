#include <algorithm>
#include <cstdint>
#include <numeric>

#include "marlox-engine/scan.h"

namespace marlox {

namespace {

// For each finding, the position of its display path among the distinct display paths in
// path order; equal paths share a position. Each path is parsed and ordered only once, so
// the sort itself compares integers.
std::vector<std::size_t> path_positions(const std::vector<Located>& findings) {
  // The findings of one file sit next to each other: one group per run of equal texts.
  std::vector<std::filesystem::path> paths;
  std::vector<std::size_t> group_of(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i == 0 || findings[i].display != findings[i - 1].display) {
      paths.emplace_back(findings[i].display.str());
    }
    group_of[i] = paths.size() - 1;
  }

  std::vector<std::size_t> by_path(paths.size());
  std::iota(by_path.begin(), by_path.end(), std::size_t{0});
  std::sort(by_path.begin(), by_path.end(),
            [&](std::size_t a, std::size_t b) { return compare_paths(paths[a], paths[b]) < 0; });
  std::vector<std::size_t> position_of_group(paths.size());
  std::size_t position = 0;
  for (std::size_t k = 0; k < by_path.size(); ++k) {
    if (k > 0 && compare_paths(paths[by_path[k - 1]], paths[by_path[k]]) != 0) ++position;
    position_of_group[by_path[k]] = position;
  }

  std::vector<std::size_t> positions(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) positions[i] = position_of_group[group_of[i]];
  return positions;
}

struct RankKey {
  std::uint32_t score;
  std::uint32_t line;
  std::size_t path;
  std::size_t index;  // into the findings as given
};

bool ranks_before(const RankKey& a, const RankKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.path != b.path) return a.path < b.path;
  return a.line < b.line;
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
      keys[k].index = k;
      k = from;
    }
    findings[k] = std::move(held);
    keys[k].index = k;
  }
}

}  // namespace

void rank(std::vector<Located>& findings) {
  const std::vector<std::size_t> paths = path_positions(findings);
  std::vector<RankKey> keys;
  keys.reserve(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    keys.push_back(RankKey{findings[i].unit.score, findings[i].unit.line, paths[i], i});
  }
  std::stable_sort(keys.begin(), keys.end(), ranks_before);
  permute(findings, keys);
}

}  // namespace marlox
