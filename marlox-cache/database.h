#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "marlox-base/function_ref.h"

struct sqlite3;
struct sqlite3_stmt;

namespace marlox::cache {

// What a SQLite call reported, when it failed.
struct DatabaseFailure {
  int code = 0;  // the extended result code
  std::string text;

  // The file is not a database, or not a whole one: what it held is lost.
  bool damaged() const;
  // Another connection held a lock this one needed.
  bool busy() const;
};

enum class Step : std::uint8_t { row, done, failed };

// One prepared statement of a `Database`. Parameters and columns count from 1 and 0, as in
// SQLite.
class Statement {
 public:
  Statement() = default;
  // Failures of the statement are kept in `failures`, its connection's.
  Statement(sqlite3* connection, sqlite3_stmt* statement, DatabaseFailure* failures)
      : connection_(connection), statement_(statement), failures_(failures) {}

  Statement& bind(int parameter, std::int64_t value);
  Statement& bind_blob(int parameter, std::string_view bytes);  // copied by SQLite

  // Runs one step. Done or failed, the statement is reset and its parameters cleared for
  // its next use; its connection's `failure` tells why it failed.
  Step step();
  std::int64_t integer(int column) const;
  std::string_view blob(int column) const;  // valid until the next step
  void reset();  // ends a step that gave a row, for the statement's next use

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };
  sqlite3* connection_ = nullptr;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  DatabaseFailure* failures_ = nullptr;
};

// A connection to one database file, for one thread at a time. A call that fails, its own
// or one of its statements', leaves its failure for `failure` to tell.
class Database {
 public:
  // Opens `file`, making it when it is missing, with a wait of `busy_ms` for a lock that
  // another connection holds. Nothing when it cannot be opened; `failure` says why.
  static std::unique_ptr<Database> open(const std::filesystem::path& file, int busy_ms,
                                        DatabaseFailure& failure);

  // Runs `operation` (true when it succeeded) again while it fails for a lock that another
  // connection holds, until the wait given to `open` has passed since the first try. Every
  // wait for a lock inside it counts against that same wait. SQLite answers some conflicts
  // at once instead of waiting, because waiting could deadlock: changing the journal mode
  // of a file that another connection is writing, or a read transaction that must become a
  // write. Starting over is then the only way to wait for them. A transaction that a try
  // left open is rolled back before the next.
  bool retrying(FunctionRef<bool()> operation);

  bool execute(const char* sql);
  // Nothing when `sql` cannot be prepared.
  std::optional<Statement> prepare(const char* sql);

  const DatabaseFailure& failure() const { return failure_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Close {
    void operator()(sqlite3* connection) const;
  };
  Database(sqlite3* connection, std::chrono::milliseconds busy_wait)
      : connection_(connection), busy_wait_(busy_wait) {}

  static int wait_for_lock(void* database, int tries);
  bool may_wait(int tries);
  void roll_back_what_is_open();

  std::unique_ptr<sqlite3, Close> connection_;
  DatabaseFailure failure_;
  std::chrono::milliseconds busy_wait_;
  // When the wait for a lock ends: that of the operation `retrying` runs, else that of the
  // lock being waited for.
  std::optional<Clock::time_point> deadline_;
  Clock::time_point lock_deadline_;
};

}  // namespace marlox::cache
