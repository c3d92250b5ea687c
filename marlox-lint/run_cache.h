#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marlox-cache/store.h"
#include "marlox-engine/scan_cache.h"
#include "marlox-lint/args.h"

namespace marlox {

// The result cache of one run: the store and what the scan needs to use it.
struct RunCache {
  std::unique_ptr<cache::Store> store;
  ScanCache scan;
};

// The cache that --cache asks for, or nothing: when it is not asked for, for standard
// input (an editor's buffer changes with every keystroke), or when it cannot be used; the
// last adds its reason to `warnings`, and the run goes on without it.
std::optional<RunCache> open_cache(const Args& args, std::vector<std::string>& warnings);

}  // namespace marlox
