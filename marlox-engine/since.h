#pragma once

// The scores units had at a git revision, read from the revision's committed content with
// the current configuration, for a run that judges what a change did.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/scan_cache.h"
#include "marlox-engine/workspace.h"

namespace marlox {

struct Since {
  std::string revision;  // as given
  // The units of the revision as baselines, one per baseline index (the finding's domain, or
  // 0 with a workspace baseline), keyed as the run's findings are: a file renamed since the
  // revision under its current key. Files deleted since then are listed under their old
  // keys, so that their units can be told as gone.
  BaselineMap scores;
};

struct SinceRequest {
  std::string revision;
  bool staged = false;              // the findings are of the index, not the work tree
  bool buffer = false;              // the findings are of an editor's buffer (--stdin)
  bool workspace_baseline = false;  // the findings are keyed from the workspace root
  bool explain = false;             // as the scan was: its cache entries are met again
  const ScanCache* cache = nullptr;
  std::size_t jobs = 0;
  std::vector<std::filesystem::path> resolved_paths;  // the scanned paths, for deleted files
  std::optional<std::vector<std::string>> languages;  // --lang
};

// The scores of the units of `findings` at the revision. Files unchanged since then keep
// their current scores; changed and renamed ones are read from the revision (through git,
// with nothing written to the work tree) and scored as the scan scores, through its cache;
// added and untracked files have none. Errors: git missing, no work tree, the revision no
// commit (or missing from a shallow clone).
Result<Since> scores_since(const SinceRequest& request, const std::vector<Located>& findings,
                           const Workspace& workspace);

}  // namespace marlox
