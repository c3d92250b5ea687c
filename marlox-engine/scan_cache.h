#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/hash.h"
#include "marlox-cache/store.h"
#include "marlox-engine/scan.h"

namespace marlox {

// What scoring one file gives that depends on nothing but its bytes and the settings in its
// cache key: not on its path, its key or its domain, which are attached afterwards.
struct FileResult {
  bool generated = false;             // nothing was scored
  std::vector<std::string> warnings;  // each begins with the file's display path and ": "
  std::vector<Unit> units;
  std::vector<StrayMarker> strays;
  std::vector<ParseWarning> parse_warnings;
  bool over_budget = false;  // a parse ran out of time: the result depends on the machine
};

// The result cache as the scan's workers use it.
struct ScanCache {
  cache::Store* store = nullptr;
  std::string identity;                     // cache::build_identity()
  std::vector<std::string_view> languages;  // the language ids a unit record may name
};

// The key of a file's result: the build's identity, the file's language and dialect, every
// setting that changes what `score` finds in it, and its bytes as read.
cache::Key result_key(const ScanCache& cache, const PlannedFile& file, std::string_view bytes,
                      bool explain);

// The stored form of `result`, without `display`; nothing when the result must not be
// stored (a parse ran out of time, or a warning does not name the file first).
std::optional<std::string> encode_result(const FileResult& result, std::string_view display);

// The result back from its stored form, its warnings naming `display`; nothing when the
// bytes do not hold one.
std::optional<FileResult> decode_result(std::string_view payload, std::string_view display,
                                        std::span<const std::string_view> languages);

}  // namespace marlox
