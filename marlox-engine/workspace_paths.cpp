/*
 * Answers file-system questions with `stat`, which follows links; a path that cannot be queried is
 * neither a file nor a directory, and parents are computed from path components alone.
 */
#include "marlox-engine/workspace_paths.h"

#include <sys/stat.h>

#include <vector>

namespace marlox::workspace {

namespace {

std::optional<mode_t> mode_of(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mode;
}

}  // namespace

bool names_regular_file(const std::filesystem::path& path) {
  const auto mode = mode_of(path);
  return mode && S_ISREG(*mode);
}

bool names_directory(const std::filesystem::path& path) {
  const auto mode = mode_of(path);
  return mode && S_ISDIR(*mode);
}

std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  const bool rooted = path.has_root_directory();
  // The root directory counts as a component: "/a/b/" gives "/", "a", "b", so the result is "/a".
  // "/" alone gives none, and "a" gives an empty path.
  if (parts.size() <= (rooted ? 1u : 0u)) return std::nullopt;
  parts.pop_back();
  std::filesystem::path parent;
  for (const auto& part : parts) parent /= part;
  return parent;
}

}  // namespace marlox::workspace
