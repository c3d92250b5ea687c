/*
 * Wraps one SQLite connection and its prepared statements so that each failure is kept on the
 * connection. Each Statement holds a pointer to its connection's failure_, so step records there
 * too. retrying sets deadline_ for a whole operation, and the busy handler wait_for_lock pauses
 * within that same budget. Outside retrying, may_wait starts a budget of its own for each lock.
 */
#include "marlox-cache/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <thread>

namespace marlox::cache {

namespace {

// The pauses between tries for a lock, as SQLite's own busy timeout makes them.
constexpr std::array<int, 12> kPausesMs = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

std::chrono::milliseconds pause_after(int tries) {
  // Tries past the table's end keep the last pause: try 0 waits 1 ms, and try 20 waits 100 ms.
  const auto at = std::min(static_cast<std::size_t>(tries), kPausesMs.size() - 1);
  return std::chrono::milliseconds(kPausesMs[at]);
}

DatabaseFailure failure_of(sqlite3* connection) {
  return DatabaseFailure{sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)};
}

}  // namespace

bool DatabaseFailure::damaged() const {
  // The low byte of an extended result code is its primary code.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DatabaseFailure::busy() const {
  return (code & 0xff) == SQLITE_BUSY;
}

void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

Statement& Statement::bind(int parameter, std::int64_t value) {
  sqlite3_bind_int64(statement_.get(), parameter, value);
  return *this;
}

Statement& Statement::bind_blob(int parameter, std::string_view bytes) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `bytes` need not outlive the call.
  sqlite3_bind_blob64(statement_.get(), parameter, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return *this;
}

Step Statement::step() {
  const int code = sqlite3_step(statement_.get());
  if (code == SQLITE_ROW) return Step::row;
  // The failure is taken before the reset below.
  if (code != SQLITE_DONE) *failures_ = failure_of(connection_);
  // Reset here so the statement can run again without the caller doing it. A row is left unreset
  // so that its columns stay readable.
  reset();
  return code == SQLITE_DONE ? Step::done : Step::failed;
}

void Statement::reset() {
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

std::string_view Statement::blob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  // SQLite gives a null pointer both for NULL and for a zero-length blob; both read as an empty
  // view.
  if (bytes == nullptr) return {};
  return {static_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

void Database::Close::operator()(sqlite3* connection) const {
  sqlite3_close_v2(connection);
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, int busy_ms,
                                         DatabaseFailure& failure) {
  sqlite3* connection = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
  // The Database owns the handle even when opening fails, since SQLite may hand back a connection
  // then, and it must still be closed. A negative busy_ms means no wait.
  std::unique_ptr<Database> database(
      new Database(connection, std::chrono::milliseconds(std::max(busy_ms, 0))));
  if (code != SQLITE_OK) {
    // Without a connection there is no message to read, so the code's own text is used.
    failure = connection ? failure_of(connection) : DatabaseFailure{code, sqlite3_errstr(code)};
    return nullptr;
  }
  sqlite3_extended_result_codes(connection, 1);
  // Lock waits inside SQLite's own calls go through may_wait, with this Database as their context.
  sqlite3_busy_handler(connection, &Database::wait_for_lock, database.get());
  return database;
}

bool Database::retrying(FunctionRef<bool()> operation) {
  deadline_ = Clock::now() + busy_wait_;
  bool done = false;
  for (int tries = 0;; ++tries) {
    // Cleared before each try, so busy() reports this try only.
    failure_ = {};
    done = operation();
    // Only a lock conflict is retried; success or any other failure ends at once.
    if (done || !failure_.busy()) break;
    // Rolling back releases the locks this try's transaction holds, which the other connection may
    // be waiting for.
    roll_back_what_is_open();
    if (!may_wait(tries)) break;
  }
  // With deadline_ cleared, later lock waits outside retrying get a fresh budget in may_wait.
  deadline_.reset();
  return done;
}

int Database::wait_for_lock(void* database, int tries) {
  return static_cast<Database*>(database)->may_wait(tries) ? 1 : 0;
}

// Pauses before the next try for a lock, unless the wait is over.
bool Database::may_wait(int tries) {
  const Clock::time_point now = Clock::now();
  // Outside retrying, the first try for a lock starts its budget: with busy_ms 30, the waits end
  // 30 ms after that try.
  if (tries == 0 && !deadline_) lock_deadline_ = now + busy_wait_;
  const Clock::time_point until = deadline_.value_or(lock_deadline_);
  if (now >= until) return false;
  // The pause is cut short so it never sleeps past the deadline.
  std::this_thread::sleep_for(std::min<Clock::duration>(pause_after(tries), until - now));
  return true;
}

void Database::roll_back_what_is_open() {
  // Autocommit off means a transaction is still open.
  if (sqlite3_get_autocommit(connection_.get()) == 0) {
    (void)sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

bool Database::execute(const char* sql) {
  if (sqlite3_exec(connection_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  failure_ = failure_of(connection_.get());
  return false;
}

std::optional<Statement> Database::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(connection_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    failure_ = failure_of(connection_.get());
    // sqlite3_finalize of a null statement does nothing.
    sqlite3_finalize(statement);
    return std::nullopt;
  }
  return Statement(connection_.get(), statement, &failure_);
}

}  // namespace marlox::cache
