#pragma once

#include <string_view>
#include <system_error>

namespace marlox {

// Writes all of `text` to standard output under the standard-output lock. A broken pipe
// comes back as std::errc::broken_pipe; the caller decides.
std::error_code write_stdout(std::string_view text);

// Writes all of `text` to standard error; failures there cannot be reported anywhere.
void write_stderr(std::string_view text);

}  // namespace marlox
