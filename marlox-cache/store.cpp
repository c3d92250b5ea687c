/*
 * Keeps cached results in one SQLite database per directory. `open` makes the directory and its
 * tag, then `connect` opens the database, applies the schema and prepares the statements every run
 * uses; a damaged database is deleted and made anew at most once per store. `load` reads and
 * checks an entry under the mutex and queues a renewal of its time of use when that time is stale.
 * `save` queues encoded entries, and `flush` writes them with the renewals in one transaction.
 * `finish` flushes what is left, sweeps when due, and answers the warnings gathered while writing;
 * after any other failure the database is dropped and later calls do nothing.
 */
#include "marlox-cache/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"

namespace marlox::cache {

namespace fs = std::filesystem;

namespace {

// Entries of this layout live in this file; another layout gets another file.
constexpr std::string_view kFileName = "results-2.sqlite";
// Every encoded entry starts with these 8 bytes, and `decode_entry` rejects bytes that do not; the
// header length there assumes exactly 8.
constexpr std::string_view kMagic = "MXLCACH2";
// A batch is written once it holds this much.
constexpr std::uint64_t kBatchBytes = std::uint64_t{4} << 20;
constexpr auto kSweepEvery = std::chrono::hours(24);
// A read renews an entry's time of use only when that time is older than this, so an entry read on
// every run is rewritten about once a day rather than on every read.
constexpr auto kTouchEvery = std::chrono::hours(24);

// Tells backup and archiving tools that the directory holds a cache.
constexpr std::string_view kTagName = "CACHEDIR.TAG";
constexpr std::string_view kTag =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by marlox-lint.\n"
    "# For information about cache directory tags see https://bford.info/cachedir/\n";

// `auto_vacuum` takes effect only on a new file; the others on every connection.
constexpr const char* kSchema =
    "PRAGMA auto_vacuum = INCREMENTAL;"
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA journal_size_limit = 8388608;"
    "CREATE TABLE IF NOT EXISTS entries (key BLOB PRIMARY KEY, used INTEGER NOT NULL,"
    " size INTEGER NOT NULL, body BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS entries_by_use ON entries (used);"
    "CREATE TABLE IF NOT EXISTS facts (name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// Appends `value` as 8 bytes, least significant first: 0x0102 gives 02 01 00 00 00 00 00 00.
void put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}

// Reads 8 bytes written by `put64`; the caller must supply at least 8. The cast through unsigned
// char keeps bytes of 0x80 and up from sign-extending.
std::uint64_t get64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

// Magic, key, payload size, payload, then the checksum of all that comes before it.
std::string encode_entry(const Key& key, std::string_view payload) {
  // For the 7-byte payload "payload" this gives 8 + 24 + 7 + 8 = 47 bytes.
  std::string out(kMagic);
  put64(out, key.high);
  put64(out, key.low);
  put64(out, payload.size());
  out += payload;
  put64(out, checksum(out));
  return out;
}

std::optional<std::string> decode_entry(const Key& key, std::string_view bytes) {
  // Magic plus the high key, low key and size fields: 32 bytes before the payload.
  constexpr std::size_t kHead = 8 + 3 * 8;
  // 40 bytes is the shortest entry, one with an empty payload. This check also keeps the
  // subtraction below from wrapping.
  if (bytes.size() < kHead + 8 || !bytes.starts_with(kMagic)) return std::nullopt;
  const std::uint64_t size = get64(bytes.substr(24));
  // The key check catches a body copied from another key's entry, whose checksum alone would pass.
  if (get64(bytes.substr(8)) != key.high || get64(bytes.substr(16)) != key.low) return std::nullopt;
  // A 47-byte entry must declare a 7-byte payload.
  if (size != bytes.size() - kHead - 8) return std::nullopt;
  const std::string_view covered = bytes.substr(0, bytes.size() - 8);
  if (checksum(covered) != get64(bytes.substr(bytes.size() - 8))) return std::nullopt;
  // The payload is copied out here, so it stays valid after the caller resets the statement that
  // owns the blob.
  return std::string(covered.substr(kHead));
}

// The key as the database holds it: 16 bytes, high half first, most significant first.
std::string key_bytes(const Key& key) {
  std::string out;
  for (const std::uint64_t half : {key.high, key.low}) {
    // Most significant byte first, unlike the little-endian fields inside an entry.
    for (int i = 7; i >= 0; --i) out += static_cast<char>(half >> (8 * i));
  }
  return out;
}

// Times of use and the sweep stamp are all stored and compared in these whole seconds of the
// system clock.
std::int64_t seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void write_tag(const fs::path& directory) {
  const fs::path tag = directory / kTagName;
  std::error_code error;
  if (fs::exists(tag, error)) return;
  // O_EXCL leaves a tag made by a concurrent run untouched. Any failure is ignored, and the store
  // works without the tag.
  const int fd = ::open(tag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)write_all(fd, kTag);
  ::close(fd);
}

void remove_database_files(const fs::path& file) {
  std::error_code ignored;
  // The write-ahead log and shared-memory files go too, so a stale log is not applied to the new
  // file.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ignored);
}

}  // namespace

// The statements every run uses; those of a sweep are prepared when one is due.
struct Store::Statements {
  Statement select;
  Statement insert;
  Statement touch;
};

// Nothing is opened here; `open` calls `connect` before handing the store out.
Store::Store(fs::path file, Limits limits) : file_(std::move(file)), limits_(limits) {}

Store::~Store() = default;

Result<std::unique_ptr<Store>> Store::open(const fs::path& directory,
                                           std::vector<std::string>& warnings, Limits limits) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    return Error{ErrorKind::Write, path_text(directory), {}, {}, os_error_text(error.value())};
  }
  write_tag(directory);
  std::unique_ptr<Store> store(new Store(directory / kFileName, limits));
  // A false return means `failure_` holds the reason.
  if (!store->connect(warnings)) {
    return Error{ErrorKind::Write, path_text(store->file_), {}, {}, *store->failure_};
  }
  return store;
}

// Opens the database and readies its tables and statements. A database found damaged is
// made anew, once.
bool Store::connect(std::vector<std::string>& warnings) {
  DatabaseFailure failure;
  database_ = Database::open(file_, static_cast<int>(limits_.lock_wait.count()), failure);
  if (database_ && database_->retrying([this] { return prepare(); })) return true;
  fail(database_ ? database_->failure() : failure, warnings);
  // A failed first attempt may have run `remake`, which reconnects; the store is usable only if
  // that left statements behind.
  return statements_ != nullptr;
}

bool Store::prepare() {
  // Runs on every connection; the IF NOT EXISTS clauses make it harmless on an existing file.
  if (!database_->execute(kSchema)) return false;
  auto select = database_->prepare("SELECT used, body FROM entries WHERE key = ?1");
  auto insert = database_->prepare(
      "INSERT OR REPLACE INTO entries (key, used, size, body) VALUES (?1, ?2, ?3, ?4)");
  auto touch = database_->prepare("UPDATE entries SET used = ?2 WHERE key = ?1");
  if (!select || !insert || !touch) return false;
  // Set only when all three statements are prepared; its presence is what every other method takes
  // as "usable".
  statements_ = std::make_unique<Statements>(
      Statements{std::move(*select), std::move(*insert), std::move(*touch)});
  return true;
}

void Store::remake(std::vector<std::string>& warnings) {
  warnings.push_back(path_text(file_) +
                     ": damaged or foreign cache database; it is ignored and made anew");
  // Set before reconnecting, so damage found again is treated as a plain failure instead of
  // another remake.
  remade_ = true;
  // The statements are released before the database they were prepared on.
  statements_.reset();
  database_.reset();
  remove_database_files(file_);
  (void)connect(warnings);
}

// A damaged database is made anew, once; any other failure ends the store's use for this
// run, and the first is told.
void Store::fail(DatabaseFailure failure, std::vector<std::string>& warnings) {
  if (failure.damaged() && !remade_) {
    remake(warnings);
    return;
  }
  statements_.reset();
  database_.reset();
  // Only the first failure's text is kept, and `finish` reports it.
  if (!failure_) failure_ = std::move(failure.text);
}

// A transaction that failed is rolled back; why it failed is told.
void Store::fail_transaction() {
  // Read before ROLLBACK, so the reason told is that of the step that failed.
  DatabaseFailure failure = database_->failure();
  (void)database_->execute("ROLLBACK");
  // No caller list exists here; `finish` hands these warnings out.
  fail(std::move(failure), late_warnings_);
}

std::optional<std::string> Store::load(const Key& key, std::vector<std::string>& warnings) {
  std::lock_guard lock(mutex_);
  if (!statements_) return std::nullopt;
  Statement& select = statements_->select;
  Step step = Step::failed;
  (void)database_->retrying([&] {
    step = select.bind_blob(1, key_bytes(key)).step();
    return step != Step::failed;
  });
  // A damaged database found here is remade, leaving later loads and saves to the new file.
  if (step == Step::failed) fail(database_->failure(), warnings);
  if (step != Step::row) return std::nullopt;
  const std::int64_t used = select.integer(0);
  std::optional<std::string> payload = decode_entry(key, select.blob(1));
  select.reset();
  if (!payload) {
    // `warned_` makes each key draw at most one warning per store, shared with `warn_damaged`.
    if (warned_.insert(key).second) warnings.push_back(damaged_entry_warning(key));
    return std::nullopt;
  }
  // An entry last used 25 hours ago (90000 > 86400 seconds) is queued, and its time is renewed
  // with the next flush.
  if (seconds_now() - used > std::chrono::seconds(kTouchEvery).count()) touched_.push_back(key);
  return payload;
}

void Store::warn_damaged(const Key& key, std::vector<std::string>& warnings) {
  std::lock_guard lock(mutex_);
  if (warned_.insert(key).second) warnings.push_back(damaged_entry_warning(key));
}

std::string Store::damaged_entry_warning(const Key& key) const {
  return path_text(file_) + ": damaged or foreign cache entry " + key.hex() +
         "; it is ignored and written anew";
}

void Store::save(const Key& key, std::string_view payload) {
  // Encoding happens before taking the lock, so other threads are not held up.
  std::string entry = encode_entry(key, payload);
  std::lock_guard lock(mutex_);
  if (!statements_) return;
  pending_.push_back(Pending{key, std::move(entry)});
  pending_bytes_ += pending_.back().entry.size();
  // With entries of about 1 KiB, a batch is written after roughly 4000 saves.
  if (pending_bytes_ >= kBatchBytes) flush();
}

// Called with `mutex_` held, by `save` and `finish`.
void Store::flush() {
  if (statements_ && (!pending_.empty() || !touched_.empty()) &&
      !database_->retrying([this] { return write_batch(); })) {
    fail_transaction();
  }
  written_ += pending_bytes_;
  // The batch is discarded whether or not it was written; after a failure those results stay
  // uncached.
  pending_.clear();
  pending_bytes_ = 0;
  touched_.clear();
}

// One transaction: the new entries, then the renewed times of use.
bool Store::write_batch() {
  // IMMEDIATE takes the write lock at the start, so the transaction cannot fail later for want of
  // it.
  if (!database_->execute("BEGIN IMMEDIATE")) return false;
  // Every entry and renewal in one batch gets the same time of use.
  const std::int64_t now = seconds_now();
  for (const Pending& pending : pending_) {
    Statement& insert = statements_->insert;
    insert.bind_blob(1, key_bytes(pending.key))
        .bind(2, now)
        .bind(3, static_cast<std::int64_t>(pending.entry.size()))
        .bind_blob(4, pending.entry);
    if (insert.step() == Step::failed) return false;
  }
  for (const Key& key : touched_) {
    if (statements_->touch.bind_blob(1, key_bytes(key)).bind(2, now).step() == Step::failed) {
      return false;
    }
  }
  return database_->execute("COMMIT");
}

std::vector<std::string> Store::finish() {
  std::lock_guard lock(mutex_);
  flush();
  if (statements_ && sweep_due() && !database_->retrying([this] { return sweep(); })) {
    fail_transaction();
  }
  // Moved out and cleared so a second `finish` does not repeat these; `failure_` stays, so its
  // warning is answered each time.
  std::vector<std::string> warnings = std::move(late_warnings_);
  late_warnings_.clear();
  if (failure_) {
    warnings.push_back(path_text(file_) + ": " + *failure_ +
                       "; results of this run are not all cached");
  }
  return warnings;
}

bool Store::sweep_due() {
  // With the default 256 MiB limit, writing more than 32 MiB in one run makes a sweep due.
  if (written_ > limits_.size / 8) return true;
  const std::optional<std::int64_t> at = last_sweep();
  return !at || seconds_now() - *at > std::chrono::seconds(kSweepEvery).count();
}

// When the last sweep ran; nothing when none has or it cannot be read.
std::optional<std::int64_t> Store::last_sweep() {
  std::optional<std::int64_t> at;
  (void)database_->retrying([&] {
    // Sweep-time statements are prepared on demand rather than kept for the whole run.
    auto last = database_->prepare("SELECT value FROM facts WHERE name = 'last-sweep'");
    const Step step = last ? last->step() : Step::failed;
    if (step == Step::row) {
      at = last->integer(0);
      last->reset();
    }
    return step != Step::failed;
  });
  return at;
}

// Drops the entries not used for a while, then the least recently used over the limit.
// Another run may read or write at the same time: the sweep is one transaction.
bool Store::sweep() {
  const std::int64_t now = seconds_now();
  auto old = database_->prepare("DELETE FROM entries WHERE used < ?1");
  auto total = database_->prepare("SELECT coalesce(sum(size), 0) FROM entries");
  auto by_use = database_->prepare("SELECT key, size FROM entries ORDER BY used, key");
  auto drop = database_->prepare("DELETE FROM entries WHERE key = ?1");
  auto stamp =
      database_->prepare("INSERT OR REPLACE INTO facts (name, value) VALUES ('last-sweep', ?1)");
  if (!old || !total || !by_use || !drop || !stamp) return false;
  if (!database_->execute("BEGIN IMMEDIATE")) return false;
  if (old->bind(1, now - limits_.unused_for.count()).step() == Step::failed) return false;
  if (total->step() != Step::row) return false;
  // The size column holds the encoded length, payload plus 40 bytes, so a 1 KiB payload counts as
  // 1064.
  auto size = static_cast<std::uint64_t>(total->integer(0));
  total->reset();
  std::vector<std::string> dropped;
  // For a 10240-byte limit the target is 9216. Eleven entries of 1064 make 11704, over the limit,
  // and three drops bring it to 8512.
  const std::uint64_t target = limits_.size / 10 * 9;
  if (size > limits_.size) {
    Step step = Step::row;
    // Equal times of use are ordered by key, so which entries go is fixed.
    while (size > target && (step = by_use->step()) == Step::row) {
      // Keys are gathered first and deleted after the scan ends, so the table does not change
      // while the query walks it.
      dropped.emplace_back(by_use->blob(0));
      size -= static_cast<std::uint64_t>(by_use->integer(1));
    }
    if (step == Step::failed) return false;
    by_use->reset();
  }
  for (const std::string& key : dropped) {
    if (drop->bind_blob(1, key).step() == Step::failed) return false;
  }
  if (stamp->bind(1, now).step() == Step::failed) return false;
  if (!database_->execute("COMMIT")) return false;
  // This returns freed pages to the file, which works because the schema sets `auto_vacuum` to
  // INCREMENTAL when the file is created.
  return database_->execute("PRAGMA incremental_vacuum");
}

}  // namespace marlox::cache
