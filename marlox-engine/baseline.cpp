#include "marlox-engine/baseline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "marlox-engine/files.h"

namespace marlox {
namespace {

std::string render(const Baseline& baseline) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [file, units] : baseline.entries) {
    nlohmann::ordered_json scores = nlohmann::ordered_json::object();
    for (const auto& [unit, score] : units) scores[unit] = score;
    entries[file] = std::move(scores);
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["version"] = baseline.version;
  document["entries"] = std::move(entries);
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<std::string> create_parent_directories(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return os_error_text(error.value());
  return std::nullopt;
}

// A file next to `target` that no one else uses, created with the permissions the target
// has now (or 0666 before the umask for a new file). Its descriptor, or the error.
std::variant<int, std::string> create_temporary(const std::filesystem::path& target,
                                                std::filesystem::path& temporary) {
  struct stat existing;
  bool replacing = ::stat(target.c_str(), &existing) == 0;
  std::string stem = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid());
  for (int attempt = 0;; ++attempt) {
    temporary = target;
    temporary.replace_filename(stem + "-" + std::to_string(attempt));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replacing) ::fchmod(fd, existing.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST || attempt >= 100) return os_error_text(errno);
  }
}

// Writes `text` so that `target` holds either its old contents or all of `text`, never a
// part: a temporary file in the same directory is filled, synced and renamed into place.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path target = path;
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    // Replace what the link points at, as writing in place would, not the link itself.
    target = std::filesystem::weakly_canonical(path, error);
    if (error) return os_error_text(error.value());
  }
  std::filesystem::path temporary;
  auto created = create_temporary(target, temporary);
  if (auto* failure = std::get_if<std::string>(&created)) return *failure;
  int fd = std::get<int>(created);
  std::optional<std::string> failure;
  if (const int error = write_all(fd, text)) failure = os_error_text(error);
  if (!failure && ::fsync(fd) != 0) failure = os_error_text(errno);
  if (::close(fd) != 0 && !failure) failure = os_error_text(errno);
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) {
    failure = os_error_text(errno);
  }
  if (failure) ::unlink(temporary.c_str());
  return failure;
}

}  // namespace

Baseline Baseline::from_findings(std::span<const Located* const> findings) {
  Baseline baseline;
  for (const Located* finding : findings) {
    auto& units = baseline.entries[finding->key];
    auto [entry, inserted] = units.try_emplace(qualified_name(finding->unit), finding->unit.score);
    if (!inserted && entry->second < finding->unit.score) entry->second = finding->unit.score;
  }
  return baseline;
}

std::optional<std::string> Baseline::save(const std::filesystem::path& path) const {
  if (auto failure = create_parent_directories(path)) return failure;
  return replace_file(path, render(*this));
}

std::optional<std::uint32_t> Baseline::recorded(const Located& finding) const {
  auto file = entries.find(finding.key);
  if (file == entries.end()) return std::nullopt;
  auto unit = file->second.find(qualified_name(finding.unit));
  if (unit == file->second.end()) return std::nullopt;
  return unit->second;
}

}  // namespace marlox
