// What the scan asks a discovered workspace.

#include <algorithm>
#include <set>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/walker.h"
#include "marlox-engine/workspace.h"
#include "marlox-engine/workspace_paths.h"

namespace marlox {

namespace {

namespace fs = std::filesystem;

// Orders paths by `compare_paths`, so a set using it keeps one entry per path that this comparison
// treats as equal.
struct PathOrder {
  bool operator()(const fs::path& a, const fs::path& b) const { return compare_paths(a, b) < 0; }
};

}  // namespace

std::uint32_t Domain::threshold_for(std::string_view language) const {
  const auto it = thresholds.find(std::string(language));
  return it == thresholds.end() ? threshold : it->second;
}

// The domain whose root is the longest component-wise prefix; the later one on a tie.
std::size_t Workspace::domain_for(const fs::path& absolute) const {
  // Index 0, the root domain, is the default even when no root is a prefix of the path. Using `>=`
  // lets a later domain win a tie in length. For example, with roots "/w" and "/w/api", the path
  // "/w/api/x.go" has both as prefixes and maps to "/w/api", the longer one.
  std::size_t best = 0;
  std::optional<std::size_t> best_length;
  for (std::size_t i = 0; i < domains.size(); ++i) {
    if (!is_component_prefix(domains[i].root, absolute)) continue;
    const std::size_t length = domains[i].root.native().size();
    if (!best_length || length >= *best_length) {
      best = i;
      best_length = length;
    }
  }
  return best;
}

bool Workspace::is_excluded(const fs::path& absolute) const {
  // The workspace exclusions are tested first, relative to the workspace root, and then only the
  // exclusions of the owning domain, relative to that domain's root.
  if (exclude.matches(normalize_key(absolute, root))) return true;
  const Domain& domain = domains[domain_for(absolute)];
  return domain.exclude.matches(normalize_key(absolute, domain.root));
}

std::vector<std::string> Workspace::undeclared_config_warnings(
    const std::vector<fs::path>& absolute_paths) const {
  std::vector<fs::path> config_directories;
  for (const fs::path& path : absolute_paths) {
    // The walk applies the usual ignore rules, so configuration files in ignored or hidden
    // directories are never reported.
    walk_directory(path, {}, [&](WalkEntry&& entry) {
      if (entry.error || entry.path.filename() != workspace::kConfigFileName) return;
      if (auto parent = workspace::parent_of(entry.path)) config_directories.push_back(*parent);
    });
  }
  return undeclared_config_warnings(absolute_paths, config_directories);
}

std::vector<std::string> Workspace::undeclared_config_warnings(
    const std::vector<fs::path>& absolute_paths,
    const std::vector<fs::path>& config_directories) const {
  std::set<fs::path, PathOrder> directories(config_directories.begin(), config_directories.end());
  for (const fs::path& path : absolute_paths) {
    // The command-line paths and their ancestors up to the workspace root are added too, so a file
    // above a path but inside the root is checked. The climb stops once a directory is no longer
    // under the root.
    for (std::optional<fs::path> dir = path; dir && is_component_prefix(root, *dir);
         dir = workspace::parent_of(*dir)) {
      directories.insert(*dir);
    }
  }

  std::vector<std::string> warnings;
  for (const fs::path& dir : directories) {
    const fs::path file = dir / workspace::kConfigFileName;
    if (!workspace::names_regular_file(file)) continue;
    // A file counts as declared when some domain's root is its directory; the root domain is
    // always present, so the root's own file never warns.
    const bool declared = std::any_of(domains.begin(), domains.end(), [&](const Domain& domain) {
      return compare_paths(domain.root, dir) == 0;
    });
    if (!declared) {
      warnings.push_back(
          path_text(file) +
          ": not a declared domain, ignoring (add it to `domains` in the root config)");
    }
  }
  return warnings;
}

}  // namespace marlox
