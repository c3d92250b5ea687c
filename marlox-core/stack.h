#pragma once

#include <cstddef>

namespace marlox {

// The stack of a thread that analyses trees: the walk and the unit collection recurse once
// per syntax level, down to `kMaxTreeDepth`, in frames of about 200 bytes. Frames of an
// AddressSanitizer build are several times larger, so its threads get four times the stack.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kAnalysisStackBytes = std::size_t{1} << 30;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t kAnalysisStackBytes = std::size_t{1} << 30;
#else
inline constexpr std::size_t kAnalysisStackBytes = std::size_t{256} << 20;
#endif
#else
inline constexpr std::size_t kAnalysisStackBytes = std::size_t{256} << 20;
#endif

}  // namespace marlox
