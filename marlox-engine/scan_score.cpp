/*
 * Turns one planned job into a Scored result. A planning error or an unreadable file gives only an
 * error message. Otherwise the bytes, taken from staged content or read from disk, are analyzed
 * directly or through the cache. attach then copies the units, stray markers and parse warnings,
 * tagged with the file's display path, key and domain. A generated file keeps only its warnings.
 */
#include <string>
#include <utility>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-engine/analysis.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/scan_cache.h"

namespace marlox {

namespace {

// Gives "display: message", such as "gone/x.go: No such file or directory (os error 2)".
std::string read_error(std::string_view display, const Error& failure) {
  std::string text(display);
  text += ": ";
  text += failure.message;
  return text;
}

AnalysisOptions options_of(const PlannedFile& file, bool explain) {
  return AnalysisOptions{.toplevel = file.toplevel,
                         .explain = explain,
                         .stray_markers = file.stray_markers,
                         .parse_warnings = file.parse_warnings};
}

// The file's analysis from the cache, or made and then stored; a cache entry that cannot be
// read back adds its warning to `cache_warnings`.
TextAnalysis cached_or_analyzed(Parsers& parsers, const PlannedFile& file, const std::string& raw,
                                bool explain, const ScanCache& cache,
                                std::vector<std::string>& cache_warnings) {
  // The key is made from the file, its raw bytes and the explain flag.
  const cache::Key key = result_key(cache, file, raw, explain);
  // When a payload loads but does not decode, it is reported as damaged and the code falls through
  // to a fresh analysis, which is then saved under the same key.
  if (auto payload = cache.store->load(key, cache_warnings)) {
    if (auto result = decode_result(*payload, file.display, cache.languages)) {
      return std::move(*result);
    }
    cache.store->warn_damaged(key, cache_warnings);
  }
  TextAnalysis result =
      analyze_bytes(parsers, *file.language, raw, file.display, options_of(file, explain));
  // When encoding gives nothing, the result is still returned but not stored.
  if (auto payload = encode_result(result, file.display)) cache.store->save(key, *payload);
  return result;
}

}  // namespace

Scored attach(const PlannedFile& file, TextAnalysis&& result) {
  Scored scored;
  scored.warnings = std::move(result.warnings);
  // A generated file leaves display, units and scanned unset, so the scan does not count it as
  // scanned.
  if (result.generated) return scored;
  scored.display = file.display;
  scored.key = file.key;
  for (const Unit& unit : result.units) scored.units.add(unit);
  // Sealing happens once, after the last add.
  scored.units.seal();
  for (StrayMarker& marker : result.strays) {
    scored.stray_markers.push_back(
        LocatedMarker{file.display, file.key, std::move(marker), file.domain});
  }
  for (const ParseWarning& warning : result.parse_warnings) {
    scored.parse_warnings.push_back(
        LocatedParseWarning{file.display, file.key, warning, file.domain});
  }
  // Setting scanned marks the file as read, and its value is the domain index that findings()
  // copies into each finding.
  scored.scanned = file.domain;
  return scored;
}

Scored score(Parsers& parsers, const Planned& job, bool explain, const ScanCache* cache) {
  if (const auto* error = std::get_if<PlannedError>(&job)) {
    Scored scored;
    scored.error = error->message;
    return scored;
  }
  const auto& file = std::get<PlannedFile>(job);
  // Staged content takes precedence over the disk; a read from disk is capped at kSourceFileLimit.
  auto bytes =
      file.staged
          ? Result<std::string>(*file.staged)
          : read_file(file.path, ReadOptions{.limit = kSourceFileLimit, .kind = "source file"});
  if (!bytes) {
    Scored scored;
    scored.error = read_error(file.display, bytes.error());
    return scored;
  }
  const std::string& raw = *bytes;
  if (!cache) {
    return attach(
        file, analyze_bytes(parsers, *file.language, raw, file.display, options_of(file, explain)));
  }
  std::vector<std::string> cache_warnings;
  TextAnalysis result = cached_or_analyzed(parsers, file, raw, explain, *cache, cache_warnings);
  // Cache warnings go before the analysis's own warnings.
  result.warnings.insert(result.warnings.begin(), cache_warnings.begin(), cache_warnings.end());
  return attach(file, std::move(result));
}

}  // namespace marlox
