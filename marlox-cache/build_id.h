#pragma once

#include <optional>
#include <string>

namespace marlox::cache {

// What tells this binary from every other: the version and the GNU build id of the running
// executable (a hash the linker computes over its contents), or, for an executable linked
// without one, an XXH3-128 hash of its file. Nothing when neither can be read. Results
// cached by one binary are never read by another.
std::optional<std::string> build_identity();

}  // namespace marlox::cache
