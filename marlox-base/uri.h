#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marlox {

// A path as the path of a URI: every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") and "/" percent-encoded in upper-case hex, so that no segment reads as
// a scheme, a query or a fragment.
std::string uri_path(std::string_view path);

// The path of a `file:` URI (percent escapes decoded), or nothing for other schemes, a
// host other than `localhost` or an escape that decodes to a NUL byte.
std::optional<std::filesystem::path> path_from_uri(std::string_view uri);

// The `file:` URI of an absolute path, with every byte outside the unreserved set and "/"
// percent-escaped.
std::string uri_from_path(const std::filesystem::path& path);

}  // namespace marlox
