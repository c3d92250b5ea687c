#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "marlox-base/error.h"

namespace marlox {

// Success when the report reached standard output or its reader closed the pipe (which
// ends the output quietly); otherwise the `Output` error that ends the run.
Result<void> output_failure(std::error_code error);

}  // namespace marlox
