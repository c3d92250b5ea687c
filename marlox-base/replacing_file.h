#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "marlox-base/error.h"
#include "marlox-base/sink.h"

namespace marlox {

// A file that replaces `target` in full or not at all: what is written goes to an unnamed
// file in the target's directory (or, where the file system has none, to a temporary name
// next to it), and only `commit` makes it durable and gives it the target's name, with the
// permissions of the file it replaces. A file never committed leaves nothing behind, also
// when the program is killed while writing it (the unnamed file simply vanishes).
class ReplacingFile final : public TextSink {
 public:
  // Nothing, with the system's text, when no file can be made next to `target`.
  static Result<std::unique_ptr<ReplacingFile>> open(const std::filesystem::path& target);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() override;

  std::error_code write(std::string_view text) override;

  // Nothing when the target now holds all that was written; else why it does not (the
  // first failed write, or the failure to sync or to name the file), and the target is
  // untouched.
  std::optional<std::string> commit();

 private:
  ReplacingFile(std::filesystem::path target, int fd, std::optional<std::filesystem::path> named)
      : target_(std::move(target)), fd_(fd), named_(std::move(named)) {}

  std::optional<std::string> name_it();
  void discard();

  std::filesystem::path target_;
  int fd_ = -1;
  std::optional<std::filesystem::path> named_;  // the temporary's name, when it has one
  std::error_code failed_;                      // the first failed write
};

// Replaces `target` with `text` as a ReplacingFile does; nothing, or why it failed.
std::optional<std::string> replace_file(const std::filesystem::path& target, std::string_view text);

}  // namespace marlox
