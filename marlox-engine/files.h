#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace marlox {

// The system's text for an errno value, as users see it: "No such file or directory (os
// error 2)".
std::string os_error_text(int error);

// All bytes readable from `fd`, or the errno that stopped the read.
std::variant<std::string, int> read_fd(int fd);

// Writes all of `text` to `fd`, over short writes and interruptions; 0, or the errno of
// the first real failure.
int write_all(int fd, std::string_view text);

enum class LinkPolicy { Follow, DoNotFollow };

// The whole file, or the errno that stopped opening or reading it. With DoNotFollow a
// symbolic link is not opened (ELOOP).
std::variant<std::string, int> read_file(const std::filesystem::path& path,
                                         LinkPolicy links = LinkPolicy::Follow);

}  // namespace marlox
