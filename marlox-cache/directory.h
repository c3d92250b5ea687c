#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "marlox-base/error.h"

namespace marlox::cache {

// Reads one environment variable; nothing when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> process_environment(std::string_view name);

// Where the cache lives: `option` (--cache-dir) when given, else $MARLOX_LINT_CACHE_DIR,
// else $XDG_CACHE_HOME/marlox-lint (only an absolute $XDG_CACHE_HOME counts), else
// $HOME/.cache/marlox-lint. Empty variables count as unset. An error when none of these
// is set.
Result<std::filesystem::path> cache_directory(const std::optional<std::filesystem::path>& option,
                                              const Environment& environment);

}  // namespace marlox::cache
