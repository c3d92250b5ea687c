#pragma once

// Paths as the program shows, keys and compares them.

#include <filesystem>
#include <string>
#include <vector>

namespace marlox {

// A path as users see it in messages: its bytes as they are, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

// Display text of a path as walked or given: "." components dropped, "/" separators.
std::string display_path(const std::filesystem::path& path);

// `path` relative to `base` when base is a component-wise prefix, else the whole path.
std::string normalize_key(const std::filesystem::path& path, const std::filesystem::path& base);

// Absolute path with symbolic links resolved as far as the path exists.
std::filesystem::path resolve(const std::filesystem::path& path);

// Whether `prefix` is `path` or one of its ancestors, compared component by component.
bool is_component_prefix(const std::filesystem::path& prefix, const std::filesystem::path& path);

// Whether one of `paths` is `path` or one of its ancestors: a scan of `paths` covers it.
bool is_covered(const std::filesystem::path& path, const std::vector<std::filesystem::path>& paths);

// Orders paths component by component: root before "..", ".." before names, names
// byte-wise, a prefix first. Negative, zero or positive like strcmp.
int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace marlox
