#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/run_stdin.h"

namespace marlox {

// What a --write-baseline run looked at. A run over the whole workspace has none of
// these narrowings; a narrowed run keeps the entries it never judged.
struct WriteScope {
  std::optional<std::size_t> domain;         // --domain: only this domain's findings were kept
  std::vector<std::string> languages;        // --lang: only these languages were scanned
  std::optional<StdinBuffer> buffer;         // --stdin: only this one file was scored
  std::vector<std::filesystem::path> paths;  // the resolved paths a scan walked

  // Whether the scanned paths take in everything below `root`: one of them is `root`
  // or an ancestor of it (the test that decides whether a baseline is judged).
  bool covers_whole(const std::filesystem::path& root) const;
  // Whether the run skipped some of the files below `root`.
  bool narrowed(const std::filesystem::path& root) const;
};

// A baseline file is present when its metadata can be read; a missing one is no baseline.
bool baseline_file_exists(const std::filesystem::path& path);

// Records the over list in baseline files and prints what was written. `workspace_baseline`
// is the file of --baseline, keyed from the workspace root; without it each domain has
// its own. The exit code (0), or the error that ends the run.
Result<std::uint8_t> write_baselines(const std::vector<const Located*>& over,
                                     const Workspace& workspace,
                                     const std::optional<std::filesystem::path>& workspace_baseline,
                                     const WriteScope& scope);

}  // namespace marlox
