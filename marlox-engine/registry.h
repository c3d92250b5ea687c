#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "marlox-core/descriptor.h"

namespace marlox {

// The descriptor that handles the file, judged by its name alone (never touches the
// file system), or nullptr.
const LanguageDescriptor* for_path(const std::filesystem::path& path);

// The distinct language ids in registry order.
std::vector<std::string_view> language_ids();

}  // namespace marlox
