#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-cache/key.h"

namespace marlox::cache {

inline constexpr std::uint64_t kDefaultSizeLimit = std::uint64_t{256} << 20;  // 256 MiB

// When entries are dropped: those not used for `unused_for`, then the least recently used
// until the entries fit in 90 % of `size`.
struct Limits {
  std::uint64_t size = kDefaultSizeLimit;
  std::chrono::seconds unused_for = std::chrono::hours(24 * 30);
};

// A directory of cached results, one file per key in one of 16 shards, by the key's first
// digit. An entry is written to a temporary file beside it and renamed into place, so a
// reader sees a whole entry or none, whoever writes at the same time and wherever a writer
// is stopped; a checksum over each entry finds one that was damaged afterwards. Used by
// several threads at once.
class Store {
 public:
  // Makes `directory` when it is missing; the error text when it cannot be used.
  static std::variant<std::unique_ptr<Store>, std::string> open(
      const std::filesystem::path& directory, Limits limits = {});

  // The payload stored under `key`, or nothing. An entry that cannot be read back (cut
  // short, changed, or not this program's) is a miss and draws one warning in
  // `warnings`, the first time this store meets it.
  std::optional<std::string> load(const Key& key, std::vector<std::string>& warnings);

  // The warning of `load` for an entry whose payload its reader cannot make sense of.
  void warn_damaged(const Key& key, std::vector<std::string>& warnings) {
    warn_once(entry_path(key), warnings);
  }

  // Stores `payload` under `key`, replacing any entry. A failure is kept for `finish`.
  void save(const Key& key, std::string_view payload);

  // After the scan: drops old entries when a sweep is due (once a day, or when this run
  // wrote an eighth of the size limit). Answers the warning of the first failed write.
  std::vector<std::string> finish();

  std::filesystem::path entry_path(const Key& key) const;

 private:
  Store(std::filesystem::path directory, Limits limits)
      : directory_(std::move(directory)), limits_(limits) {}

  std::optional<std::string> read_entry(const Key& key, const std::filesystem::path& path,
                                        std::vector<std::string>& warnings);
  void warn_once(const std::filesystem::path& path, std::vector<std::string>& warnings);
  std::optional<std::string> write_entry(const Key& key, std::string_view payload);
  bool sweep_due() const;
  void sweep() const;

  std::filesystem::path directory_;
  Limits limits_;
  std::atomic<std::uint64_t> written_{0};
  std::mutex mutex_;  // guards what follows
  std::set<std::string> warned_;
  std::optional<std::string> write_failure_;
};

}  // namespace marlox::cache
