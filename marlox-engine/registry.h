#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "marlox-core/descriptor.h"

namespace marlox {

// The descriptors of the supported languages in their fixed order, as the build's list of
// language modules (MARLOX_LANGUAGES) gives them.
std::span<const LanguageDescriptor* const> descriptors();

// The descriptor that handles the file, judged by its name alone (never touches the
// file system), or nullptr.
const LanguageDescriptor* for_path(const std::filesystem::path& path);

// The descriptor that reads documents an editor gives the language id `editor_language`
// (such as "typescriptreact"), or nullptr.
const LanguageDescriptor* for_editor_language(std::string_view editor_language);

// The distinct language ids in registry order.
std::vector<std::string_view> language_ids();

}  // namespace marlox
