#include "marlox-cache/database.h"

#include <gtest/gtest.h>

#include <thread>

#include "marlox-base/scratch_testing.h"

namespace marlox::cache {
namespace {

namespace fs = std::filesystem;

// A connection that has read a new file, and is about to make it a write-ahead log, while
// another connection holds the write lock: SQLite answers at once that the database is
// locked, without waiting, since the two could otherwise wait for each other. Trying again
// waits for the lock.
TEST(Database, RetryingWaitsForALockThatSqliteDoesNotWaitFor) {
  const fs::path root = testing::scratch_directory("marlox-database");
  const fs::path file = root / "d.sqlite";
  DatabaseFailure failure;
  auto opening = Database::open(file, 10000, failure);
  auto writing = Database::open(file, 10000, failure);
  ASSERT_TRUE(opening && writing) << failure.text;
  ASSERT_TRUE(opening->execute("PRAGMA auto_vacuum = INCREMENTAL"));
  ASSERT_TRUE(writing->execute("BEGIN IMMEDIATE"));

  EXPECT_FALSE(opening->execute("PRAGMA journal_mode = WAL"));
  EXPECT_TRUE(opening->failure().busy()) << opening->failure().text;

  std::jthread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(writing->execute("COMMIT"));
  });
  EXPECT_TRUE(opening->retrying([&] { return opening->execute("PRAGMA journal_mode = WAL"); }))
      << opening->failure().text;
  release.join();
  opening.reset();
  writing.reset();
  fs::remove_all(root);
}

// Only a lock held for longer than the wait ends the retries, with the lock's failure; a
// failure of another kind is not retried.
TEST(Database, RetryingGivesUpAfterTheWaitOrOnAnotherFailure) {
  const fs::path root = testing::scratch_directory("marlox-database");
  const fs::path file = root / "d.sqlite";
  DatabaseFailure failure;
  auto waiting = Database::open(file, 30, failure);
  auto holding = Database::open(file, 10000, failure);
  ASSERT_TRUE(waiting && holding) << failure.text;
  ASSERT_TRUE(holding->execute("BEGIN IMMEDIATE"));
  int tries = 0;
  EXPECT_FALSE(waiting->retrying([&] {
    ++tries;
    return waiting->execute("CREATE TABLE t (x)");
  }));
  EXPECT_TRUE(waiting->failure().busy());
  EXPECT_GE(tries, 1);
  ASSERT_TRUE(holding->execute("COMMIT"));

  tries = 0;
  EXPECT_FALSE(waiting->retrying([&] {
    ++tries;
    return waiting->execute("SELECT * FROM missing");
  }));
  EXPECT_EQ(tries, 1);
  EXPECT_FALSE(waiting->failure().busy());
  waiting.reset();
  holding.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace marlox::cache
