#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "marlox-base/error.h"

namespace marlox {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Bounds on what a run reads into memory; a file past its bound is refused, so that a
// hostile workspace cannot make a run read without end (a link to /dev/zero, a file that
// keeps growing). Each is far above what real files of its kind hold: a configuration
// file is a few hundred bytes, a baseline entry about 200 bytes (a million entries fit),
// and a source file of 256 MiB is beyond the largest generated sources.
inline constexpr std::uint64_t kConfigFileLimit = 1 * kMiB;
inline constexpr std::uint64_t kBaselineFileLimit = 256 * kMiB;
inline constexpr std::uint64_t kSourceFileLimit = 256 * kMiB;

// The system's text for an errno value, as users see it: "No such file or directory (os
// error 2)".
std::string os_error_text(int error);

enum class LinkPolicy { Follow, DoNotFollow };

// How a file is read. `kind` names the file in the text of a refusal for its size.
struct ReadOptions {
  LinkPolicy links = LinkPolicy::Follow;
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  std::string_view kind = "file";
};

// All bytes readable from `fd`, up to `limit`; more is refused. A failure is a `Read` error
// without a path: the system's text, or the refusal of a special file or of more bytes than
// the bound. Callers name the path as they show it.
Result<std::string> read_fd(int fd, std::uint64_t limit, std::string_view kind);

// Writes all of `text` to `fd`, over short writes and interruptions; 0, or the errno of
// the first real failure.
int write_all(int fd, std::string_view text);

// The whole file. Only a regular file is read: a named pipe or a device is refused
// without waiting on it (the check is made on the opened file, so it is the file that is
// read). With DoNotFollow a symbolic link is not opened (ELOOP).
Result<std::string> read_file(const std::filesystem::path& path, const ReadOptions& options = {});

// "256 MiB": a byte count in the largest binary unit that divides it.
std::string size_text(std::uint64_t bytes);

}  // namespace marlox
