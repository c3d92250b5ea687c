#pragma once

#include <cstdint>
#include <string>

#include "marlox-base/error.h"
#include "marlox-lint/args.h"

namespace marlox {

// A whole check: the exit code (0 or 1), or the error that ends the run.
Result<std::uint8_t> run(Args args);

}  // namespace marlox
