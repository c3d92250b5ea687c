#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marlox::lsp {

// The path of a `file:` URI (percent escapes decoded), or nothing for other schemes, a
// host other than `localhost` or an escape that decodes to a NUL byte.
std::optional<std::filesystem::path> path_from_uri(std::string_view uri);

// The `file:` URI of an absolute path, with every byte outside the unreserved set and "/"
// percent-escaped.
std::string uri_from_path(const std::filesystem::path& path);

}  // namespace marlox::lsp
