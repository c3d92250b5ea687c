#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/error.h"
#include "marlox-base/hash.h"
#include "marlox-cache/database.h"

namespace marlox::cache {

// The name of one cached result: the hash of everything the result depends on.
using Key = Hash128;

inline constexpr std::uint64_t kDefaultSizeLimit = std::uint64_t{256} << 20;  // 256 MiB

// When entries are dropped: those not used for `unused_for`, then the least recently used
// until the entries fit in 90 % of `size`; and how long a run waits for another run's write.
struct Limits {
  std::uint64_t size = kDefaultSizeLimit;
  std::chrono::seconds unused_for = std::chrono::hours(24 * 30);
  std::chrono::milliseconds lock_wait = std::chrono::seconds(10);
};

// A directory of cached results: one SQLite database, written ahead to a log, so that a
// reader sees whole entries whoever writes at the same time and wherever a writer is
// stopped. Every entry also carries its key and a checksum, which find one damaged
// afterwards. New entries are written in batches, many to a transaction. Used by several
// threads at once.
class Store {
 public:
  // Makes `directory` when it is missing and opens its database. A database that is
  // damaged or not one is made anew, with a warning in `warnings`; the error when the
  // directory or its database cannot be used.
  static Result<std::unique_ptr<Store>> open(const std::filesystem::path& directory,
                                             std::vector<std::string>& warnings,
                                             Limits limits = {});
  ~Store();

  // The payload stored under `key`, or nothing. An entry that cannot be read back (cut
  // short, changed, or not this program's) is a miss and draws one warning in `warnings`,
  // the first time this store meets it.
  std::optional<std::string> load(const Key& key, std::vector<std::string>& warnings);

  // The warning of `load` for an entry whose payload its reader cannot make sense of.
  void warn_damaged(const Key& key, std::vector<std::string>& warnings);

  // Stores `payload` under `key`, replacing any entry, with the next batch. A failure is
  // kept for `finish`.
  void save(const Key& key, std::string_view payload);

  // After the scan: writes what is left of the batch, and drops old entries when a sweep
  // is due (once a day, or when this run wrote an eighth of the size limit). Answers the
  // warnings of damage found in the database and of the first failed write.
  std::vector<std::string> finish();

 private:
  struct Pending {
    Key key;
    std::string entry;
  };
  struct Statements;

  Store(std::filesystem::path file, Limits limits);

  bool connect(std::vector<std::string>& warnings);
  bool prepare();
  void remake(std::vector<std::string>& warnings);
  void fail(DatabaseFailure failure, std::vector<std::string>& warnings);
  void fail_transaction();
  std::string damaged_entry_warning(const Key& key) const;
  void flush();
  bool write_batch();
  bool sweep_due();
  std::optional<std::int64_t> last_sweep();
  bool sweep();

  std::filesystem::path file_;
  Limits limits_;
  std::mutex mutex_;                    // guards what follows
  std::unique_ptr<Database> database_;  // none once the store failed
  std::unique_ptr<Statements> statements_;
  std::vector<Pending> pending_;
  std::uint64_t pending_bytes_ = 0;
  std::vector<Key> touched_;  // entries used again, whose time of use is renewed
  std::uint64_t written_ = 0;
  std::set<Key> warned_;
  bool remade_ = false;
  std::optional<std::string> failure_;
  std::vector<std::string> late_warnings_;  // found while writing, told by `finish`
};

}  // namespace marlox::cache
