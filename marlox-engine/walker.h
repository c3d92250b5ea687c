#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace marlox {

// One entry produced by the directory walk.
struct WalkEntry {
  enum class Type { File, Directory, Symlink, Other };

  std::filesystem::path path;  // the walked path joined with the path below it
  Type type = Type::Other;     // from the directory read; links are not followed
  std::size_t depth = 0;       // the walked path itself is depth 0
  std::optional<int> error;    // set for an error entry: the system's error number
};

// The message of an error entry: "<path>: <system error text>", the path as `shown`.
std::string walk_error_text(const std::string& shown, int error);
std::string walk_error_text(const WalkEntry& entry);

struct WalkOptions {
  std::optional<std::size_t> max_depth;  // none: no limit
};

// Walks `root` honouring ignore files (".gitignore" inside repositories, ".ignore", the
// repository's exclude file, the user's global git excludes, and those of parent
// directories), skipping hidden entries and not following links. The walked path itself
// is always produced (and followed when it is a link). Errors are produced as entries
// and the walk goes on. Entries come in directory-read order.
void walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                    const std::function<void(WalkEntry&&)>& visit);

}  // namespace marlox
