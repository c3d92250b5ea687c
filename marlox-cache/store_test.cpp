#include "marlox-cache/store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "marlox-base/scratch_testing.h"

namespace marlox::cache {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDatabase = "results-2.sqlite";

struct Scratch {
  fs::path root = testing::scratch_directory("marlox-cache");
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

std::unique_ptr<Store> open_store(const fs::path& directory, Limits limits = {},
                                  std::vector<std::string>* warnings = nullptr) {
  std::vector<std::string> told;
  auto opened = Store::open(directory, warnings ? *warnings : told, limits);
  if (!opened) {
    ADD_FAILURE() << opened.error().text();
    return nullptr;
  }
  EXPECT_TRUE(warnings || told.empty()) << told.front();
  return std::move(*opened);
}

void write_all_to(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `sql` on the database of the cache in `directory`, as another program would.
void change_database(const fs::path& directory, const std::string& sql) {
  DatabaseFailure failure;
  auto database = Database::open(directory / kDatabase, 1000, failure);
  ASSERT_TRUE(database) << failure.text;
  ASSERT_TRUE(database->execute(sql.c_str())) << database->failure().text;
}

std::int64_t count_entries(const fs::path& directory) {
  DatabaseFailure failure;
  auto database = Database::open(directory / kDatabase, 1000, failure);
  auto count = database ? database->prepare("SELECT count(*) FROM entries") : std::nullopt;
  if (!count || count->step() != Step::row) return -1;
  const std::int64_t entries = count->integer(0);
  count->reset();
  return entries;
}

std::string blob_literal(const Key& key) {
  return "x'" + key.hex() + "'";
}

// Makes the entry of `key` look last used `by` earlier.
void age(const fs::path& directory, const Key& key, std::chrono::hours by) {
  change_database(directory, "UPDATE entries SET used = used - " +
                                 std::to_string(std::chrono::seconds(by).count()) +
                                 " WHERE key = " + blob_literal(key));
}

// Takes the write lock of the database in `directory` for a moment, again and again, until
// asked to stop.
void keep_writing(const fs::path& directory, const std::stop_token& stop) {
  DatabaseFailure failure;
  auto database = Database::open(directory / kDatabase, 10000, failure);
  ASSERT_TRUE(database) << failure.text;
  while (!stop.stop_requested()) {
    if (database->execute("BEGIN IMMEDIATE")) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      (void)database->execute("COMMIT");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// One run on the cache in `directory`: a shared entry and one of its own. Answers every
// warning and error it met.
std::vector<std::string> use_cache(const fs::path& directory, int run) {
  std::vector<std::string> told;
  auto opened = Store::open(directory, told);
  if (!opened) return {opened.error().text()};
  (void)(*opened)->load(hash128({"shared"}), told);
  (*opened)->save(hash128({"shared"}), "same");
  (*opened)->save(hash128({std::to_string(run)}), "own");
  for (std::string& warning : (*opened)->finish()) told.push_back(std::move(warning));
  return told;
}

TEST(Store, GivesBackWhatWasSavedUnderItsKeyOnly) {
  Scratch scratch;
  auto store = open_store(scratch.root / "made" / "here");
  ASSERT_TRUE(store);
  std::vector<std::string> warnings;
  const Key key = hash128({"a"});
  EXPECT_EQ(store->load(key, warnings), std::nullopt);
  store->save(key, "payload");
  store->save(hash128({"empty"}), "");
  EXPECT_TRUE(store->finish().empty());
  EXPECT_EQ(store->load(key, warnings), "payload");
  EXPECT_EQ(store->load(hash128({"empty"}), warnings), "");
  EXPECT_EQ(store->load(hash128({"b"}), warnings), std::nullopt);
  // Another store on the same directory, as a later run, reads the same.
  EXPECT_EQ(open_store(scratch.root / "made" / "here")->load(key, warnings), "payload");
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(fs::exists(scratch.root / "made" / "here" / "CACHEDIR.TAG"));
}

TEST(Store, AnEntryThatCannotBeReadBackIsAMissWithOneWarning) {
  Scratch scratch;
  const Key key = hash128({"k"});
  const Key other = hash128({"other"});
  {
    auto store = open_store(scratch.root);
    store->save(key, "the payload of k");
    store->save(other, "the payload of other");
    EXPECT_TRUE(store->finish().empty());
  }
  const std::string where = " WHERE key = " + blob_literal(key);
  const std::pair<std::string, std::string> cases[] = {
      {"cut short", "UPDATE entries SET body = substr(body, 1, length(body) - 3)" + where},
      {"empty", "UPDATE entries SET body = x''" + where},
      {"one byte changed",
       "UPDATE entries SET body = substr(body, 1, 40) || x'20' || substr(body, 42)" + where},
      {"foreign text", "UPDATE entries SET body = CAST('not a cache entry' AS BLOB)" + where},
      {"another key's entry", "UPDATE entries SET body = (SELECT body FROM entries WHERE key = " +
                                  blob_literal(other) + ")" + where},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    change_database(scratch.root, damage);
    auto store = open_store(scratch.root);
    std::vector<std::string> warnings;
    EXPECT_EQ(store->load(key, warnings), std::nullopt);
    EXPECT_EQ(store->load(key, warnings), std::nullopt);  // the same run is told once
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (scratch.root / kDatabase).string() +
                               ": damaged or foreign cache entry " + key.hex() +
                               "; it is ignored and written anew");
    store->save(key, "the payload of k");
    EXPECT_TRUE(store->finish().empty());
    warnings.clear();
    EXPECT_EQ(store->load(key, warnings), "the payload of k");
    EXPECT_EQ(store->load(other, warnings), "the payload of other");
    EXPECT_TRUE(warnings.empty());
  }
}

// Whether the damage is found on opening or on the first read, it is told once, the
// database is made anew, and what the run writes afterwards is kept.
TEST(Store, ADamagedOrForeignDatabaseIsToldOnceAndMadeAnew) {
  std::vector<Key> keys;
  keys.reserve(200);
  for (int i = 0; i < 200; ++i) keys.push_back(hash128({std::to_string(i)}));
  const std::pair<std::string, std::function<void(const fs::path&)>> cases[] = {
      {"foreign text", [](const fs::path& file) { write_all_to(file, "not a database\n"); }},
      {"zeros", [](const fs::path& file) { write_all_to(file, std::string(8192, '\0')); }},
      {"cut after its first page", [](const fs::path& file) { fs::resize_file(file, 4096); }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    Scratch scratch;
    {
      auto store = open_store(scratch.root);
      for (const Key& key : keys) store->save(key, std::string(300, 'p'));
      EXPECT_TRUE(store->finish().empty());
    }
    damage(scratch.root / kDatabase);
    std::vector<std::string> warnings;
    auto store = open_store(scratch.root, {}, &warnings);
    ASSERT_TRUE(store);
    for (const Key& key : keys) EXPECT_EQ(store->load(key, warnings), std::nullopt);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (scratch.root / kDatabase).string() +
                               ": damaged or foreign cache database; it is ignored and made anew");
    store->save(keys[0], "anew");
    EXPECT_TRUE(store->finish().empty());
    warnings.clear();
    EXPECT_EQ(open_store(scratch.root)->load(keys[0], warnings), "anew");
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(Store, AFailedWriteIsToldOnceAtTheEnd) {
  Scratch scratch;
  auto store = open_store(scratch.root, Limits{.lock_wait = std::chrono::milliseconds(20)});
  // Another run holds the write lock for longer than this one waits.
  DatabaseFailure failure;
  auto other = Database::open(scratch.root / kDatabase, 1000, failure);
  ASSERT_TRUE(other && other->execute("BEGIN IMMEDIATE"));
  store->save(hash128({"x"}), "one");
  store->save(hash128({"y"}), "two");
  const std::vector<std::string> warnings = store->finish();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], (scratch.root / kDatabase).string() +
                             ": database is locked; results of this run are not all cached");
  store->save(hash128({"z"}), "three");  // the store is not used again in this run
  EXPECT_EQ(store->finish(), warnings);
  ASSERT_TRUE(other->execute("COMMIT"));
  EXPECT_EQ(count_entries(scratch.root), 0);
}

TEST(Store, ASweepDropsUnusedEntriesAndTheLeastRecentlyUsedOverTheLimit) {
  Scratch scratch;
  const std::string kilobyte(1024, 'x');
  Limits limits{.size = std::uint64_t{10} * 1024, .unused_for = std::chrono::hours(24 * 30)};
  std::vector<Key> keys;
  {
    auto store = open_store(scratch.root);  // of the default limits, far above these
    for (int i = 0; i < 12; ++i) {
      keys.push_back(hash128({std::to_string(i)}));
      store->save(keys.back(), kilobyte);
    }
    EXPECT_TRUE(store->finish().empty());
  }
  for (int i = 0; i < 12; ++i) {
    // Entry i was last used 12 - i days ago; entry 0 is past the age limit.
    age(scratch.root, keys[i], std::chrono::hours(24 * (12 - i) + (i == 0 ? 24 * 40 : 0)));
  }
  change_database(scratch.root, "DELETE FROM facts");  // no sweep has run yet, so one is due
  auto store = open_store(scratch.root, limits);
  EXPECT_TRUE(store->finish().empty());
  // 11 entries of 1064 bytes remain after the age limit; the oldest go until they fit in
  // 9 KiB.
  std::vector<std::string> warnings;
  for (int i = 0; i < 12; ++i) {
    const bool kept = i >= 4;
    EXPECT_EQ(store->load(keys[i], warnings).has_value(), kept) << i;
  }
  EXPECT_TRUE(warnings.empty());
}

TEST(Store, ASweepIsDueOnceADayAndAUseRenewsAnEntry) {
  Scratch scratch;
  const Key old = hash128({"old"});
  const Key used = hash128({"used"});
  {
    auto first = open_store(scratch.root);
    first->save(old, "old");
    first->save(used, "used");
    EXPECT_TRUE(first->finish().empty());  // the first sweep
  }
  age(scratch.root, old, std::chrono::hours(24 * 31));
  age(scratch.root, used, std::chrono::hours(24 * 31));
  std::vector<std::string> warnings;
  {
    auto second = open_store(scratch.root);
    EXPECT_EQ(second->load(used, warnings), "used");
    (void)second->finish();  // swept a moment ago: the old entries stay
  }
  EXPECT_EQ(count_entries(scratch.root), 2);
  change_database(scratch.root, "UPDATE facts SET value = value - 25 * 3600");
  (void)open_store(scratch.root)->finish();
  auto last = open_store(scratch.root);
  EXPECT_EQ(last->load(old, warnings), std::nullopt);
  EXPECT_EQ(last->load(used, warnings), "used");
  EXPECT_TRUE(warnings.empty());
}

TEST(Store, RunsWritingAndReadingAtOnceNeverSeeAPartialEntry) {
  Scratch scratch;
  std::vector<Key> keys;
  keys.reserve(64);
  for (int i = 0; i < 64; ++i) keys.push_back(hash128({std::to_string(i)}));
  const auto payload = [](int i) {
    return std::string(1000 + i * 97, static_cast<char>('a' + i % 26));
  };
  std::vector<std::vector<std::string>> warnings(4);
  std::vector<int> wrong(4, 0);
  {
    std::vector<std::jthread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        auto store = open_store(scratch.root);  // each thread as a run of its own
        for (int round = 0; round < 5; ++round) {
          for (int i = 0; i < 64; ++i) {
            if (auto got = store->load(keys[i], warnings[t]); got && *got != payload(i)) ++wrong[t];
            store->save(keys[i], payload(i));
          }
          EXPECT_TRUE(store->finish().empty());
        }
      });
    }
  }
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(warnings[t].empty()) << warnings[t].front();
    EXPECT_EQ(wrong[t], 0);
  }
  EXPECT_EQ(count_entries(scratch.root), 64);
}

// A lock held for longer than the wait still ends the store's use, at every step.
TEST(Store, ALockHeldLongerThanTheWaitEndsItsUse) {
  Scratch scratch;
  const Limits brief{.lock_wait = std::chrono::milliseconds(30)};
  DatabaseFailure failure;
  auto holder = Database::open(scratch.root / kDatabase, 1000, failure);
  ASSERT_TRUE(holder && holder->execute("BEGIN IMMEDIATE")) << failure.text;
  std::vector<std::string> warnings;
  auto opened = Store::open(scratch.root, warnings, brief);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text(), (scratch.root / kDatabase).string() + ": database is locked");
  ASSERT_TRUE(holder->execute("COMMIT"));
}

// Runs that open a new cache at the same moment while another run keeps taking and
// releasing its write lock, as one writing batches does, many times over: none may give the
// cache up for a lock that is released within the wait.
TEST(Store, RunsOpeningANewCacheWhileAnotherWritesAllUseIt) {
  constexpr int kRounds = 20;
  constexpr int kRuns = 4;
  for (int round = 0; round < kRounds; ++round) {
    Scratch scratch;
    std::vector<std::vector<std::string>> told(kRuns);
    {
      std::jthread writer([&](const std::stop_token& stop) { keep_writing(scratch.root, stop); });
      std::vector<std::jthread> runs;
      runs.reserve(kRuns);
      for (int run = 0; run < kRuns; ++run) {
        runs.emplace_back([&, run] { told[run] = use_cache(scratch.root, run); });
      }
    }
    for (int run = 0; run < kRuns; ++run) {
      ASSERT_TRUE(told[run].empty()) << "round " << round << ": " << told[run].front();
    }
    ASSERT_EQ(count_entries(scratch.root), kRuns + 1) << "round " << round;
  }
}

TEST(Store, AnUnusableDirectoryOrDatabaseIsAnError) {
  Scratch scratch;
  write_all_to(scratch.root / "file", "");
  fs::create_directories(scratch.root / "taken" / kDatabase);
  const std::pair<fs::path, std::string> cases[] = {
      {scratch.root / "file" / "cache",
       (scratch.root / "file" / "cache").string() + ": Not a directory (os error 20)"},
      {scratch.root / "taken",
       (scratch.root / "taken" / kDatabase).string() + ": unable to open database file"},
  };
  for (const auto& [directory, text] : cases) {
    std::vector<std::string> warnings;
    auto opened = Store::open(directory, warnings);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().text(), text);
    EXPECT_TRUE(warnings.empty());
  }
}

}  // namespace
}  // namespace marlox::cache
