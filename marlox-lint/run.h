#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "marlox-lint/args.h"

namespace marlox {

// A whole check: the exit code (0 or 1), or the error text that ends the run.
std::variant<std::uint8_t, std::string> run(Args args);

}  // namespace marlox
