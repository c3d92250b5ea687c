#include "marlox-engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace marlox {

namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Reads `fd` to its end; `expected` sizes the buffer (one byte more, so that the end is
// seen without growing) but is only a hint, as the file may change meanwhile.
std::variant<std::string, int> read_to_end(int fd, std::size_t expected) {
  std::string bytes(expected + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got > 0) {
      used += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::variant<std::string, int> read_fd(int fd) {
  return read_to_end(fd, 4096);
}

std::variant<std::string, int> read_file(const std::filesystem::path& path, LinkPolicy links) {
  const int flags = O_RDONLY | O_CLOEXEC | (links == LinkPolicy::DoNotFollow ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return errno;
  const FileCloser closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  return read_to_end(fd, status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 4096);
}

}  // namespace marlox
