#include "marlox-lint/run_output.h"

#include "marlox-base/utf8.h"
#include "marlox-lint/output.h"

namespace marlox {

Result<void> output_failure(std::error_code error) {
  if (!error || error == std::errc::broken_pipe) return {};
  return Error{ErrorKind::Output, {}, {}, {}, "writing output: " + os_error_text(error)};
}

}  // namespace marlox
