/*
 * Caches, per directory, either the workspace discovered for files there or the error text that
 * discovery gave, and, per workspace object, the baselines read for its domains. for_file fills
 * by_directory_, and baselines keys its cache by the workspace's address, so directories that
 * resolve to the same root share one Workspace and one set of loaded baselines. clear empties both
 * maps together, and governs checks a changed path against the configuration file name and the
 * baseline files of cached workspaces.
 */
#include "marlox-lsp/workspaces.h"

#include <system_error>

#include "marlox-base/paths.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/registry.h"

namespace marlox::lsp {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling symlink still counts as present; on an
  // error the status reports the file as absent.
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::variant<SharedWorkspace, std::string> Workspaces::for_file(const fs::path& path) {
  const fs::path directory = path.parent_path();
  // A cached error string is returned as well, so a broken configuration is reported again without
  // rediscovery until clear runs.
  if (auto found = by_directory_.find(directory); found != by_directory_.end()) {
    return found->second;
  }
  std::variant<SharedWorkspace, std::string> result;
  auto discovered = discover(resolve(path), language_ids());
  if (!discovered) {
    result = discovered.error().text();
  } else {
    // Directories that share a root share one workspace object, and so its baselines.
    auto workspace = std::make_shared<const Workspace>(std::move(discovered).value());
    // Reusing the first cached object with the same root matters because baselines_ is keyed by
    // object address; a fresh copy would read the baselines again.
    for (const auto& [dir, known] : by_directory_) {
      const auto* shared = std::get_if<SharedWorkspace>(&known);
      if (shared && (*shared)->root == workspace->root) {
        workspace = *shared;
        break;
      }
    }
    result = workspace;
  }
  return by_directory_.emplace(directory, std::move(result)).first->second;
}

const BaselineMap& Workspaces::baselines(const Workspace& workspace,
                                         std::vector<std::string>& errors) {
  auto found = baselines_.find(&workspace);
  if (found == baselines_.end()) {
    Loaded loaded;
    for (std::size_t index = 0; index < workspace.domains.size(); ++index) {
      const fs::path& file = workspace.domains[index].baseline;
      // A missing baseline file is skipped silently; only a file that exists but fails to load
      // records error text.
      if (!present(file)) continue;
      auto read = Baseline::load(file);
      if (!read) {
        loaded.errors.push_back(read.error().text());
        continue;
      }
      loaded.baselines.emplace(index, std::move(read).value());
    }
    found = baselines_.emplace(&workspace, std::move(loaded)).first;
  }
  // Errors are appended on every call, not just the one that loaded them, so each caller sees
  // them.
  errors.insert(errors.end(), found->second.errors.begin(), found->second.errors.end());
  return found->second.baselines;
}

void Workspaces::clear() {
  // baselines_ keys are addresses of workspaces held through by_directory_, so both are emptied
  // together and no stale address can match a later workspace.
  baselines_.clear();
  by_directory_.clear();
}

bool Workspaces::governs(const fs::path& path) const {
  if (path.filename() == kConfigFileName) return true;
  for (const auto& [directory, known] : by_directory_) {
    const auto* workspace = std::get_if<SharedWorkspace>(&known);
    if (!workspace) continue;
    for (const Domain& domain : (*workspace)->domains) {
      // The comparison is exact on path values, with no normalisation of either side.
      if (domain.baseline == path) return true;
    }
  }
  return false;
}

}  // namespace marlox::lsp
