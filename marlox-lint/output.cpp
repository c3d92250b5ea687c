/*
 * Sends report text to standard output under one process-wide recursive lock and messages to
 * standard error.
 */
#include "marlox-lint/output.h"

#include <unistd.h>

#include "marlox-base/files.h"
#include "marlox-base/quote.h"

namespace marlox {
namespace {

std::recursive_mutex& stdout_mutex() {
  // Built on first use and shared by every caller.
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

std::unique_lock<std::recursive_mutex> lock_stdout() {
  return std::unique_lock<std::recursive_mutex>(stdout_mutex());
}

std::error_code write_stdout(std::string_view text) {
  auto lock = lock_stdout();
  const int error = write_all(STDOUT_FILENO, text);
  // A nonzero result is an errno value, wrapped in generic_category so it compares equal to
  // std::errc values such as broken_pipe.
  return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

void write_stderr(std::string_view text) {
  (void)write_all(STDERR_FILENO, text);
}

void write_message(std::string_view text) {
  write_stderr(escape_controls(text) + "\n");
}

std::string os_error_text(std::error_code error) {
  return os_error_text(error.value());
}

}  // namespace marlox
