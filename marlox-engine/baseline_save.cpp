#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-base/replacing_file.h"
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
