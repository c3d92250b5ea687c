#pragma once

// What a run reads from a git repository: a commit's files and what changed since, and the
// content of the index. Every error names the option that needed git.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/error.h"

namespace marlox {

// A git work tree.
struct Repository {
  std::filesystem::path root;  // absolute, links resolved
  std::string option;          // the option that needs it, for messages: "--new-from-rev"
};

// The repository whose work tree holds `directory`. An error when git cannot be started or
// `directory` is in no work tree.
Result<Repository> find_repository(const std::filesystem::path& directory, std::string option);

// The commit that `revision` names: its full object name. An error when it names none, or
// when a shallow clone lacks it (with the remedy). A revision that begins with "-" is never
// read as an option.
Result<std::string> resolve_commit(const Repository& repository, std::string_view revision);

// One file that differs between a commit and the work tree or the index; paths relative to
// the repository's root, "/" separators.
struct FileChange {
  enum class Kind { modified, added, deleted, renamed };
  Kind kind = Kind::modified;
  std::string path;      // where it is now (for a deleted file, where it was)
  std::string old_path;  // where it was at the commit (renamed; else `path`)
};

// What changed between `commit` and the work tree, or with `staged` the index; renames are
// followed as git's rename detection finds them.
Result<std::vector<FileChange>> changes_since(const Repository& repository, std::string_view commit,
                                              bool staged);

// Every file of `commit`, relative to the repository's root.
Result<std::set<std::string>> files_at(const Repository& repository, std::string_view commit);

// The contents of the named objects ("<commit>:<path>", ":<path>" for the index), in order;
// nothing for one that does not exist or is not a file.
Result<std::vector<std::optional<std::string>>> read_objects(const Repository& repository,
                                                             const std::vector<std::string>& names);

// What `git commit` would record: the files of the index (paths relative to the root), and
// the content of those whose work tree copy differs from it or is missing.
struct StagedFiles {
  std::set<std::string> paths;
  std::map<std::string, std::string> differing;  // path: staged content
};
Result<StagedFiles> staged_files(const Repository& repository);

// `path` (absolute) relative to the repository's root, "/" separators; nothing outside it.
std::optional<std::string> repository_path(const Repository& repository,
                                           const std::filesystem::path& path);

}  // namespace marlox
