#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/workspace.h"

namespace marlox::lsp {

// A workspace as discovered from one directory, shared by the documents below it.
using SharedWorkspace = std::shared_ptr<const Workspace>;

// The workspaces and baselines that open documents use, read once and kept until a
// configuration or baseline file changes. Discovery starts at each document's own
// directory, as a run started there would.
class Workspaces {
 public:
  // The workspace of the file at `path` (absolute), or the error text of its configuration.
  std::variant<SharedWorkspace, std::string> for_file(const std::filesystem::path& path);

  // The baselines of `workspace` by domain index; a missing file is none, and an unreadable
  // one is left out with its error text kept in `errors`.
  const BaselineMap& baselines(const Workspace& workspace, std::vector<std::string>& errors);

  // Forgets everything read, so that the next request reads the files again.
  void clear();

  // Whether a change of the file at `path` may change a document's judgement: a
  // configuration file, or a baseline file of a workspace in use.
  bool governs(const std::filesystem::path& path) const;

 private:
  struct Loaded {
    BaselineMap baselines;
    std::vector<std::string> errors;
  };

  std::map<std::filesystem::path, std::variant<SharedWorkspace, std::string>> by_directory_;
  std::map<const Workspace*, Loaded> baselines_;
};

}  // namespace marlox::lsp
