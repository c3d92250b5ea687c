#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "marlox-base/sink.h"

namespace marlox {

// Held by a report writer for its whole report, so that nothing else interleaves with
// it on standard output. Recursive: write_stdout takes it again.
std::unique_lock<std::recursive_mutex> lock_stdout();

// Writes all of `text` to standard output under the standard-output lock. A broken pipe
// comes back as std::errc::broken_pipe; the caller decides.
std::error_code write_stdout(std::string_view text);

// Writes all of `text` to standard error; failures there cannot be reported anywhere.
void write_stderr(std::string_view text);

// Writes one message line to standard error, its control characters escaped so that
// the untrusted text inside it (file names, configuration values) stays on its line.
void write_message(std::string_view text);

// Standard output as a sink for a report, under the standard-output lock for as long as the
// sink lives.
class StdoutSink final : public TextSink {
 public:
  StdoutSink() : lock_(lock_stdout()) {}
  std::error_code write(std::string_view text) override { return write_stdout(text); }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// The system's text for an error: "No such file or directory (os error 2)".
std::string os_error_text(std::error_code error);

}  // namespace marlox
