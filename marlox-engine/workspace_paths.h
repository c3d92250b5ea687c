#pragma once

// File-system facts that workspace discovery asks about. Internal to the workspace module.

#include <filesystem>
#include <optional>

#include "marlox-engine/workspace.h"

namespace marlox::workspace {

using marlox::kConfigFileName;
inline constexpr const char* kBaselineFileName = ".marlox-lint-baseline.json";

// Whether `path` names a regular file or a directory, following links.
bool names_regular_file(const std::filesystem::path& path);
bool names_directory(const std::filesystem::path& path);

// The parent by components ("." and trailing separators ignored): empty for a single
// relative component, none for a root or an empty path.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path);

}  // namespace marlox::workspace
