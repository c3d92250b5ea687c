#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-engine/baseline.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// The file that writing `path` changes: links of the path and of its directories
// resolved, and ".." below directories still to be created taken away, so that the path
// checked is the path written.
fs::path write_target(const fs::path& path) {
  return resolve(resolve(path).lexically_normal());
}

std::optional<std::string> check_confined(const fs::path& target, const fs::path& root) {
  const fs::path resolved_root = resolve(root);
  if (target != resolved_root && is_component_prefix(resolved_root, target)) return std::nullopt;
  return "resolves to `" + path_text(target) + "`, outside the workspace `" +
         path_text(resolved_root) + "`; refusing to write a baseline there";
}

bool is_json_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte of an open file that is not JSON white space, or nothing when the file
// holds none (or cannot be read further).
std::optional<char> first_non_blank(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    for (ssize_t i = 0; i < got; ++i) {
      if (!is_json_blank(buffer[i])) return buffer[i];
    }
  }
}

// Only a missing file, or a regular file that is empty or already a JSON text, may be
// replaced: a baseline path must never clobber a source file or a device.
std::optional<std::string> check_replaceable(const fs::path& target) {
  constexpr std::string_view kNotRegular =
      "not a regular file; refusing to replace it with a baseline";
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0) {
    return errno == ENOENT ? std::nullopt : std::optional(os_error_text(errno));
  }
  // The target's links are resolved, so a link here leads nowhere or into a loop.
  if (S_ISLNK(status.st_mode) && ::stat(target.c_str(), &status) != 0) return os_error_text(errno);
  if (!S_ISREG(status.st_mode)) return std::string(kNotRegular);
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return os_error_text(errno);
  const FileCloser closer{fd};
  if (::fstat(fd, &status) != 0) return os_error_text(errno);
  if (!S_ISREG(status.st_mode)) return std::string(kNotRegular);
  const std::optional<char> first = first_non_blank(fd);
  if (!first || *first == '{' || *first == '[') return std::nullopt;
  return "not a baseline (it does not begin with `{` or `[`); refusing to overwrite it";
}

std::optional<std::string> create_parent_directories(const fs::path& target) {
  const fs::path parent = target.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return os_error_text(error.value());
  return std::nullopt;
}

// Fills `fd` with `text`, makes it durable and gives it the permissions of the file it
// replaces (a new file keeps those of its creation: 0666 less the umask).
std::optional<std::string> fill(int fd, std::string_view text, const fs::path& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
  if (const int error = write_all(fd, text)) return os_error_text(error);
  if (::fsync(fd) != 0) return os_error_text(errno);
  return std::nullopt;
}

// A name next to `target` that no file has yet.
fs::path temporary_name(const fs::path& target, int attempt) {
  fs::path name = target;
  name.replace_filename("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                        "-" + std::to_string(attempt));
  return name;
}

// Writes an unnamed file in the target's directory and only then gives it a name, so
// that a run killed while writing leaves nothing behind. Nothing when the file system
// has no unnamed files (the caller falls back to a named temporary); else the name the
// filled file was linked under, or the error.
std::optional<std::variant<fs::path, std::string>> write_unnamed(const fs::path& target,
                                                                 std::string_view text) {
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  const FileCloser closer{fd};
  if (auto failure = fill(fd, text, target)) return *failure;
  const std::string handle = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = temporary_name(target, attempt);
    if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Writes a named temporary file next to the target; the name, or the error.
std::variant<fs::path, std::string> write_named(const fs::path& target, std::string_view text) {
  for (int attempt = 0;; ++attempt) {
    const fs::path name = temporary_name(target, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return os_error_text(errno);
    }
    std::optional<std::string> failure = fill(fd, text, target);
    if (::close(fd) != 0 && !failure) failure = os_error_text(errno);
    if (!failure) return name;
    ::unlink(name.c_str());
    return *failure;
  }
}

void sync_directory(const fs::path& target) {
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Replaces `target` with `text` so that it holds either its old contents or all of the
// new ones, never a part: a temporary file in the same directory is filled, synced and
// renamed over it, and removed when anything fails.
std::optional<std::string> replace_file(const fs::path& target, std::string_view text) {
  auto written = write_unnamed(target, text);
  if (!written) written = write_named(target, text);
  if (auto* failure = std::get_if<std::string>(&*written)) return *failure;
  const fs::path& temporary = std::get<fs::path>(*written);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return os_error_text(error);
  }
  sync_directory(target);
  return std::nullopt;
}

// Why `path` may not hold a baseline, if it may not.
std::optional<std::string> target_problem(const fs::path& path,
                                          const std::optional<fs::path>& confine_to) {
  const fs::path target = write_target(path);
  if (confine_to) {
    if (auto failure = check_confined(target, *confine_to)) return failure;
  }
  return check_replaceable(target);
}

// Why writing the baseline's `text` to `path` failed, if it did.
std::optional<std::string> write_problem(const fs::path& path, const std::string& text,
                                         const std::optional<fs::path>& confine_to) {
  if (auto failure = target_problem(path, confine_to)) return failure;
  const fs::path target = write_target(path);
  if (text.size() > kBaselineFileLimit) {
    return "the baseline would be larger than " + size_text(kBaselineFileLimit) +
           ", the most a baseline file may hold";
  }
  if (auto failure = create_parent_directories(target)) return failure;
  return replace_file(target, text);
}

Result<void> write_error(const fs::path& path, std::optional<std::string> problem) {
  if (!problem) return {};
  return Error{ErrorKind::Write, path_text(path), {}, {}, *std::move(problem)};
}

}  // namespace

Result<void> check_baseline_target(const fs::path& path,
                                   const std::optional<fs::path>& confine_to) {
  return write_error(path, target_problem(path, confine_to));
}

Result<void> Baseline::save(const fs::path& path, const std::optional<fs::path>& confine_to) const {
  return write_error(path, write_problem(path, render_baseline(*this), confine_to));
}

}  // namespace marlox
