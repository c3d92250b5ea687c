#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace marlox {

// Nothing when the report reached standard output or its reader closed the pipe (which
// ends the output quietly); otherwise the error text that ends the run.
std::optional<std::string> output_failure(std::error_code error);

}  // namespace marlox
