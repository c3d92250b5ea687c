#include "marlox-cache/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "marlox-engine/files.h"
#include "marlox-engine/finding.h"

namespace marlox::cache {

namespace fs = std::filesystem;

namespace {

// Entries of this layout live under this folder; another layout gets another folder.
constexpr std::string_view kLayout = "v1";
constexpr std::string_view kMagic = "MXLCACH1";
constexpr std::string_view kTemporaryPrefix = ".tmp-";
constexpr std::string_view kSweepStamp = "last-sweep";
constexpr std::uint64_t kEntryLimit = std::uint64_t{64} << 20;
constexpr auto kSweepEvery = std::chrono::hours(24);
constexpr auto kTouchEvery = std::chrono::hours(24);
// A temporary file this old belongs to a writer that was stopped.
constexpr auto kAbandoned = std::chrono::hours(1);

// Tells backup and archiving tools that the directory holds a cache.
constexpr std::string_view kTagName = "CACHEDIR.TAG";
constexpr std::string_view kTag =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by marlox-lint.\n"
    "# For information about cache directory tags see https://bford.info/cachedir/\n";

void put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}

std::uint64_t get64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

// Magic, key, payload size, payload, then the checksum of all that comes before it.
std::string encode_entry(const Key& key, std::string_view payload) {
  std::string out(kMagic);
  put64(out, key.high);
  put64(out, key.low);
  put64(out, payload.size());
  out += payload;
  put64(out, checksum(out));
  return out;
}

std::optional<std::string> decode_entry(const Key& key, std::string_view bytes) {
  constexpr std::size_t kHead = 8 + 3 * 8;
  if (bytes.size() < kHead + 8 || !bytes.starts_with(kMagic)) return std::nullopt;
  const std::uint64_t size = get64(bytes.substr(24));
  if (get64(bytes.substr(8)) != key.high || get64(bytes.substr(16)) != key.low) return std::nullopt;
  if (size != bytes.size() - kHead - 8) return std::nullopt;
  const std::string_view covered = bytes.substr(0, bytes.size() - 8);
  if (checksum(covered) != get64(bytes.substr(bytes.size() - 8))) return std::nullopt;
  return std::string(covered.substr(kHead));
}

using Clock = std::chrono::system_clock;

Clock::time_point modified(const struct stat& info) {
  return Clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string failure_text(const fs::path& path, int error) {
  return path_text(path) + ": " + os_error_text(error);
}

// One file of the layout folder as a sweep sees it.
struct Found {
  fs::path path;
  Clock::time_point used;
  std::uint64_t size = 0;
};

std::vector<Found> list_entries(const fs::path& layout) {
  std::vector<Found> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(layout, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info;
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back(Found{it->path(), modified(info), static_cast<std::uint64_t>(info.st_size)});
  }
  return found;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

std::variant<std::unique_ptr<Store>, std::string> Store::open(const fs::path& directory,
                                                              Limits limits) {
  std::error_code error;
  fs::create_directories(directory / kLayout, error);
  if (error) return path_text(directory) + ": " + os_error_text(error.value());
  const fs::path tag = directory / kTagName;
  if (!fs::exists(tag, error)) {
    const int fd = ::open(tag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)write_all(fd, kTag);
      ::close(fd);
    }
  }
  return std::unique_ptr<Store>(new Store(directory, limits));
}

fs::path Store::entry_path(const Key& key) const {
  const std::string hex = key.hex();
  return directory_ / kLayout / hex.substr(0, 1) / hex;
}

std::optional<std::string> Store::load(const Key& key, std::vector<std::string>& warnings) {
  const fs::path path = entry_path(key);
  return read_entry(key, path, warnings);
}

std::optional<std::string> Store::read_entry(const Key& key, const fs::path& path,
                                             std::vector<std::string>& warnings) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) warn_once(path, warnings);
    return std::nullopt;
  }
  struct stat info;
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    warn_once(path, warnings);
    return std::nullopt;
  }
  auto bytes = read_fd(file.fd, kEntryLimit, "cache entry");
  const std::string* read = bytes ? &*bytes : nullptr;
  std::optional<std::string> payload = read ? decode_entry(key, *read) : std::nullopt;
  if (!payload) {
    warn_once(path, warnings);
    return std::nullopt;
  }
  // The time of last use is the file's modification time, renewed at most once a day.
  if (Clock::now() - modified(info) > kTouchEvery) (void)::futimens(file.fd, nullptr);
  return payload;
}

void Store::warn_once(const fs::path& path, std::vector<std::string>& warnings) {
  std::lock_guard lock(mutex_);
  if (!warned_.insert(path.string()).second) return;
  warnings.push_back(path_text(path) +
                     ": damaged or foreign cache entry; it is ignored and written anew");
}

void Store::save(const Key& key, std::string_view payload) {
  if (auto failure = write_entry(key, payload)) {
    std::lock_guard lock(mutex_);
    if (!write_failure_) write_failure_ = std::move(failure);
  }
}

std::optional<std::string> Store::write_entry(const Key& key, std::string_view payload) {
  const fs::path path = entry_path(key);
  const fs::path shard = path.parent_path();
  const std::string pattern = (shard / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  std::string temporary = pattern;
  Fd file{::mkstemp(temporary.data())};
  if (file.fd < 0 && errno == ENOENT) {
    std::error_code ignored;
    fs::create_directories(shard, ignored);
    temporary = pattern;
    file.fd = ::mkstemp(temporary.data());
  }
  if (file.fd < 0) return failure_text(shard, errno);
  const std::string entry = encode_entry(key, payload);
  int error = write_all(file.fd, entry);
  if (::close(std::exchange(file.fd, -1)) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure_text(path, error);
  }
  written_ += entry.size();
  return std::nullopt;
}

std::vector<std::string> Store::finish() {
  if (sweep_due()) sweep();
  std::lock_guard lock(mutex_);
  if (!write_failure_) return {};
  return {*write_failure_ + "; results of this run are not all cached"};
}

bool Store::sweep_due() const {
  if (written_ > limits_.size / 8) return true;
  struct stat info;
  if (::stat((directory_ / kSweepStamp).c_str(), &info) != 0) return true;
  return Clock::now() - modified(info) > kSweepEvery;
}

// Another run may sweep or write at the same time: whatever cannot be removed stays.
void Store::sweep() const {
  const auto now = Clock::now();
  std::vector<Found> kept;
  std::uint64_t total = 0;
  for (Found& found : list_entries(directory_ / kLayout)) {
    const bool temporary = found.path.filename().string().starts_with(kTemporaryPrefix);
    const auto age = now - found.used;
    if (temporary ? age > kAbandoned : age > limits_.unused_for) {
      remove_quietly(found.path);
    } else if (!temporary) {
      total += found.size;
      kept.push_back(std::move(found));
    }
  }
  if (total > limits_.size) {
    std::sort(kept.begin(), kept.end(),
              [](const Found& a, const Found& b) { return a.used < b.used; });
    const std::uint64_t target = limits_.size / 10 * 9;
    for (const Found& found : kept) {
      if (total <= target) break;
      remove_quietly(found.path);
      total -= found.size;
    }
  }
  const fs::path stamp = directory_ / kSweepStamp;
  const int fd = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)::futimens(fd, nullptr);
    ::close(fd);
  }
}

}  // namespace marlox::cache
