#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace marlox::cache {

// What a SQLite call reported, when it failed.
struct DatabaseFailure {
  int code = 0;  // the extended result code
  std::string text;

  // The file is not a database, or not a whole one: what it held is lost.
  bool damaged() const;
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

  bool execute(const char* sql);
  // Nothing when `sql` cannot be prepared.
  std::optional<Statement> prepare(const char* sql);

  const DatabaseFailure& failure() const { return failure_; }

 private:
  struct Close {
    void operator()(sqlite3* connection) const;
  };
  explicit Database(sqlite3* connection) : connection_(connection) {}

  std::unique_ptr<sqlite3, Close> connection_;
  DatabaseFailure failure_;
};

}  // namespace marlox::cache
