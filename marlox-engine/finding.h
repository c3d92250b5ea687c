#pragma once

#include <cstddef>

#include "marlox-base/shared_text.h"
#include "marlox-core/unit.h"

namespace marlox {

// A scored unit with where it came from. The records of one file share its texts.
struct Located {
  SharedText display;  // how the file is shown and ordered
  SharedText key;      // path relative to the domain root, "/" separators
  Unit unit;
  std::size_t domain = 0;  // index into Workspace::domains

  bool operator==(const Located&) const = default;
};

}  // namespace marlox
