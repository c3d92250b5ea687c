#pragma once

#include <string>
#include <string_view>

namespace marlox {

// A path as the path of a URI: every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") and "/" percent-encoded in upper-case hex, so that no segment reads as
// a scheme, a query or a fragment.
std::string uri_path(std::string_view path);

}  // namespace marlox
