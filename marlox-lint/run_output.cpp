#include "marlox-lint/run_output.h"

#include "marlox-core/utf8.h"
#include "marlox-lint/output.h"

namespace marlox {

std::optional<std::string> output_failure(std::error_code error) {
  if (!error || error == std::errc::broken_pipe) return std::nullopt;
  return "writing output: " + os_error_text(error);
}

}  // namespace marlox
