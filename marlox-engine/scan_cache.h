#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/hash.h"
#include "marlox-cache/store.h"
#include "marlox-engine/scan.h"

namespace marlox {

// The result cache as the scan's workers use it.
struct ScanCache {
  cache::Store* store = nullptr;
  std::string identity;                     // cache::build_identity()
  std::vector<std::string_view> languages;  // the language ids a unit record may name
};

// The key of a file's result: the build's identity, the file's language and dialect, every
// setting that changes what its analysis finds, and its bytes as read.
cache::Key result_key(const ScanCache& cache, const PlannedFile& file, std::string_view bytes,
                      bool explain, bool suggest = false);

// The stored form of `result`, without `display`; nothing when the result must not be
// stored (a parse ran out of time, or a warning does not name the file first).
std::optional<std::string> encode_result(const TextAnalysis& result, std::string_view display);

// The result back from its stored form, its warnings naming `display`; nothing when the
// bytes do not hold one.
std::optional<TextAnalysis> decode_result(std::string_view payload, std::string_view display,
                                          std::span<const std::string_view> languages);

}  // namespace marlox
