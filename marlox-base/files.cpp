#include "marlox-base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace marlox {

namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

Error refusal(std::string message) {
  return Error{ErrorKind::Read, {}, {}, {}, std::move(message)};
}

Error system_failure(int error) {
  return refusal(os_error_text(error));
}

Error too_large(std::uint64_t limit, std::string_view kind) {
  return refusal("larger than " + size_text(limit) + ", the most a " + std::string(kind) +
                 " may hold");
}

// Reads `fd` to its end, refusing more than `limit` bytes. `expected` sizes the buffer
// (one byte more, so that the end is seen without growing) but is only a hint, as the
// file may change meanwhile; the buffer never grows past one byte over the limit.
Result<std::string> read_to_end(int fd, std::size_t expected, std::uint64_t limit,
                                std::string_view kind) {
  const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, most)), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used >= most) return too_large(limit, kind);
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, most)));
    }
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got > 0) {
      used += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return system_failure(errno);
    }
  }
  if (used > limit) return too_large(limit, kind);
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::string size_text(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && bytes != 0 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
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

Result<std::string> read_fd(int fd, std::uint64_t limit, std::string_view kind) {
  return read_to_end(fd, 4096, limit, kind);
}

Result<std::string> read_file(const std::filesystem::path& path, const ReadOptions& options) {
  // Opening a named pipe for reading would wait for a writer; without blocking it returns
  // at once, and the check below refuses it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                    (options.links == LinkPolicy::DoNotFollow ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return system_failure(errno);
  const FileCloser closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return system_failure(errno);
  if (S_ISDIR(status.st_mode)) return system_failure(EISDIR);
  if (!S_ISREG(status.st_mode)) return refusal("not a regular file");
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  if (size > options.limit) return too_large(options.limit, options.kind);
  return read_to_end(fd, size > 0 ? static_cast<std::size_t>(size) : 4096, options.limit,
                     options.kind);
}

}  // namespace marlox
