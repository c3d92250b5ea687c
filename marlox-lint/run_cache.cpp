/*
 * Opens the result cache of one run by trying the cache directory, this program's build identity
 * and the store, in that order. The first of these that fails adds a warning ending in kWithout,
 * and the run goes on without a cache.
 */
#include "marlox-lint/run_cache.h"

#include "marlox-cache/build_id.h"
#include "marlox-cache/directory.h"
#include "marlox-engine/registry.h"

namespace marlox {

namespace {

constexpr std::string_view kWithout = "; the run goes on without the cache";

}  // namespace

std::optional<RunCache> open_cache(const Args& args, std::vector<std::string>& warnings) {
  if (!args.cache || args.stdin) return std::nullopt;
  auto directory = cache::cache_directory(args.cache_dir, cache::process_environment);
  if (!directory) {
    warnings.push_back(directory.error().text() + std::string(kWithout));
    return std::nullopt;
  }
  std::optional<std::string> identity = cache::build_identity();
  if (!identity) {
    warnings.push_back("the build id of this program cannot be read" + std::string(kWithout));
    return std::nullopt;
  }
  auto opened = cache::Store::open(*directory, warnings);
  if (!opened) {
    warnings.push_back(opened.error().text() + std::string(kWithout));
    return std::nullopt;
  }
  RunCache run_cache{std::move(*opened), {}};
  // The scan cache keeps the store's raw pointer. Returning the RunCache moves only the unique_ptr
  // and not the store, so the pointer stays valid while `store` owns the store.
  run_cache.scan = ScanCache{run_cache.store.get(), std::move(*identity), language_ids()};
  return run_cache;
}

}  // namespace marlox
