#include "marlox-lint/output.h"

#include <unistd.h>

#include <cerrno>

#include "marlox-engine/files.h"

namespace marlox {
namespace {

std::recursive_mutex& stdout_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Loops over short writes and interruptions; the first real failure ends the write.
std::error_code write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::error_code(errno, std::generic_category());
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::unique_lock<std::recursive_mutex> lock_stdout() {
  return std::unique_lock<std::recursive_mutex>(stdout_mutex());
}

std::error_code write_stdout(std::string_view text) {
  auto lock = lock_stdout();
  return write_all(STDOUT_FILENO, text);
}

void write_stderr(std::string_view text) {
  (void)write_all(STDERR_FILENO, text);
}

std::string os_error_text(std::error_code error) {
  return os_error_text(error.value());
}

}  // namespace marlox
