/*
 * Writes a replacement for a file so that the target changes only when commit succeeds. Open
 * prefers an unnamed O_TMPFILE file in the target's directory and otherwise creates a hidden name
 * next to the target with O_EXCL. Writes go straight to that descriptor, keeping the first error.
 * Commit copies the old file's mode, syncs, links an unnamed file to a temporary name, renames it
 * over the target, then syncs the directory. A failing step, or destruction without commit, closes
 * the descriptor and unlinks any temporary name.
 */
#include "marlox-base/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"

namespace marlox {

namespace fs = std::filesystem;

namespace {

// Bounds the tries for a free temporary name, both when creating one and when linking an unnamed
// file.
constexpr int kAttempts = 100;

fs::path directory_of(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A name next to `target` that no file has yet.
fs::path temporary_name(const fs::path& target, int attempt) {
  fs::path name = target;
  // Example: target "/d/a.txt", pid 42, attempt 3 gives "/d/.a.txt.tmp-42-3"; the pid separates
  // processes and the attempt separates collisions within one.
  name.replace_filename("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                        "-" + std::to_string(attempt));
  return name;
}

void sync_directory(const fs::path& target) {
  // A directory that cannot be opened or synced is ignored, since the rename has already been done
  // by then.
  const int fd = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// A new named file next to `target`, open for writing; or the errno of the failure.
std::pair<int, fs::path> create_named(const fs::path& target) {
  for (int attempt = 0;; ++attempt) {
    const fs::path name = temporary_name(target, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {fd, name};
    // The errno is negated into the descriptor slot so the caller can tell it from a descriptor;
    // after all attempts collide this is -EEXIST.
    if (errno != EEXIST || attempt + 1 >= kAttempts) return {-errno, {}};
  }
}

}  // namespace

Result<std::unique_ptr<ReplacingFile>> ReplacingFile::open(const fs::path& target) {
  // An unnamed file is named through /proc, which a confined root may lack.
  const int unnamed =
      ::access("/proc/self/fd", F_OK) == 0
          ? ::open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
          : -1;
  if (unnamed >= 0) {
    return std::unique_ptr<ReplacingFile>(new ReplacingFile(target, unnamed, std::nullopt));
  }
  auto [fd, name] = create_named(target);
  if (fd < 0) return Error{ErrorKind::Write, path_text(target), {}, {}, os_error_text(-fd)};
  return std::unique_ptr<ReplacingFile>(new ReplacingFile(target, fd, std::move(name)));
}

ReplacingFile::~ReplacingFile() {
  discard();
}

std::error_code ReplacingFile::write(std::string_view text) {
  if (failed_) return failed_;
  // The descriptor is -1 once commit or discard has run, so writing after either reports an error.
  if (fd_ < 0) return failed_ = std::make_error_code(std::errc::bad_file_descriptor);
  if (const int error = write_all(fd_, text))
    failed_ = std::error_code(error, std::generic_category());
  return failed_;
}

std::optional<std::string> ReplacingFile::commit() {
  std::optional<std::string> failure;
  if (failed_) failure = os_error_text(failed_.value());
  struct stat existing {};
  // When no target exists yet, the file keeps the mode it was created with (0666 minus the umask);
  // the fchmod result is not checked.
  if (!failure && ::stat(target_.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
  if (!failure && ::fsync(fd_) != 0) failure = os_error_text(errno);
  if (!failure) failure = name_it();
  if (failure) {
    discard();
    return failure;
  }
  ::close(fd_);
  // Clearing fd_ and named_ leaves the destructor's discard nothing to close or unlink once the
  // rename has taken the name.
  fd_ = -1;
  named_.reset();
  sync_directory(target_);
  return std::nullopt;
}

// Gives the written file the target's name: an unnamed file is linked under a temporary
// name first, since only a name can be renamed over the target.
std::optional<std::string> ReplacingFile::name_it() {
  if (!named_) {
    const std::string handle = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kAttempts && !named_; ++attempt) {
      const fs::path name = temporary_name(target_, attempt);
      // AT_SYMLINK_FOLLOW makes linkat link the open file that the /proc entry refers to, not the
      // entry itself.
      if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_ = name;
      } else if (errno != EEXIST) {
        return os_error_text(errno);
      }
    }
    if (!named_) return os_error_text(EEXIST);
  }
  if (::rename(named_->c_str(), target_.c_str()) != 0) return os_error_text(errno);
  return std::nullopt;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Reached after a failed rename or an abandoned write; removes the temporary name so nothing is
  // left beside the target.
  if (named_) ::unlink(named_->c_str());
  named_.reset();
}

std::optional<std::string> replace_file(const fs::path& target, std::string_view text) {
  auto file = ReplacingFile::open(target);
  if (!file) return file.error().message;
  (void)(*file)->write(text);
  return (*file)->commit();
}

}  // namespace marlox
