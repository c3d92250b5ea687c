#include "marlox-cache/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "marlox-core/scratch_testing.h"

namespace marlox::cache {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root = testing::scratch_directory("marlox-cache");
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

std::unique_ptr<Store> open_store(const fs::path& directory, Limits limits = {}) {
  auto opened = Store::open(directory, limits);
  if (auto* error = std::get_if<std::string>(&opened)) ADD_FAILURE() << *error;
  return std::move(std::get<std::unique_ptr<Store>>(opened));
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all_to(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void age(const fs::path& path, std::chrono::hours by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

std::size_t files_below(const fs::path& directory) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    count += entry.is_regular_file() ? 1 : 0;
  }
  return count;
}

TEST(Store, GivesBackWhatWasSavedUnderItsKeyOnly) {
  Scratch scratch;
  auto store = open_store(scratch.root / "made" / "here");
  std::vector<std::string> warnings;
  const Key key = make_key({"a"});
  EXPECT_EQ(store->load(key, warnings), std::nullopt);
  store->save(key, "payload");
  store->save(make_key({"empty"}), "");
  EXPECT_EQ(store->load(key, warnings), "payload");
  EXPECT_EQ(store->load(make_key({"empty"}), warnings), "");
  EXPECT_EQ(store->load(make_key({"b"}), warnings), std::nullopt);
  // Another store on the same directory, as a later run, reads the same.
  EXPECT_EQ(open_store(scratch.root / "made" / "here")->load(key, warnings), "payload");
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(store->finish().empty());
  EXPECT_TRUE(fs::exists(scratch.root / "made" / "here" / "CACHEDIR.TAG"));
}

TEST(Store, AnEntryThatCannotBeReadBackIsAMissWithOneWarning) {
  Scratch scratch;
  const Key key = make_key({"k"});
  const Key other = make_key({"other"});
  std::string whole;
  std::string others;
  {
    auto store = open_store(scratch.root);
    store->save(key, "the payload of k");
    store->save(other, "the payload of other");
    whole = read_all(store->entry_path(key));
    others = read_all(store->entry_path(other));
  }
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"cut short", [&](const fs::path& p) { write_all_to(p, whole.substr(0, whole.size() - 3)); }},
      {"empty", [&](const fs::path& p) { write_all_to(p, ""); }},
      {"one byte changed",
       [&](const fs::path& p) {
         std::string bytes = whole;
         bytes[bytes.size() / 2] ^= 0x20;
         write_all_to(p, bytes);
       }},
      {"foreign text", [&](const fs::path& p) { write_all_to(p, "not a cache entry at all\n"); }},
      {"another key's entry", [&](const fs::path& p) { write_all_to(p, others); }},
      {"a directory",
       [&](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = open_store(scratch.root);
    const fs::path path = store->entry_path(key);
    c.damage(path);
    std::vector<std::string> warnings;
    EXPECT_EQ(store->load(key, warnings), std::nullopt);
    EXPECT_EQ(store->load(key, warnings), std::nullopt);  // the same run is told once
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              path.string() + ": damaged or foreign cache entry; it is ignored and written anew");
    fs::remove_all(path);
    store->save(key, "the payload of k");
    warnings.clear();
    EXPECT_EQ(store->load(key, warnings), "the payload of k");
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(Store, AFailedWriteIsToldOnceAtTheEnd) {
  Scratch scratch;
  auto store = open_store(scratch.root);
  const Key key = make_key({"x"});
  // The key's shard is a file, so nothing can be written below it.
  const fs::path shard = store->entry_path(key).parent_path();
  write_all_to(shard, "in the way");
  store->save(key, "one");
  store->save(key, "two");
  const std::vector<std::string> warnings = store->finish();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], shard.string() +
                             ": Not a directory (os error 20); results of this run are not all "
                             "cached");
}

TEST(Store, ASweepDropsUnusedEntriesAbandonedWritesAndTheLeastRecentlyUsedOverTheLimit) {
  Scratch scratch;
  const std::string kilobyte(1024, 'x');
  Limits limits{.size = 10 * 1024, .unused_for = std::chrono::hours(24 * 30)};
  std::vector<Key> keys;
  {
    auto store = open_store(scratch.root, limits);
    for (int i = 0; i < 12; ++i) {
      keys.push_back(make_key({std::to_string(i)}));
      store->save(keys.back(), kilobyte);
      // Entry i was last used 12 - i days ago; entry 0 is past the age limit.
      age(store->entry_path(keys.back()),
          std::chrono::hours(24 * (12 - i) + (i == 0 ? 24 * 40 : 0)));
    }
    const fs::path shard = store->entry_path(keys[0]).parent_path();
    write_all_to(shard / ".tmp-abandoned", "half an entry");
    age(shard / ".tmp-abandoned", std::chrono::hours(2));
    write_all_to(shard / ".tmp-writing", "being written");
  }
  // No sweep has run in this directory yet, so one is due.
  auto store = open_store(scratch.root, limits);
  std::vector<std::string> warnings;
  EXPECT_TRUE(store->finish().empty());
  const fs::path shard = store->entry_path(keys[0]).parent_path();
  EXPECT_FALSE(fs::exists(shard / ".tmp-abandoned"));
  EXPECT_TRUE(fs::exists(shard / ".tmp-writing"));
  // 11 entries of 1064 bytes remain after the age limit; the oldest go until they fit in
  // 9 KiB.
  for (int i = 0; i < 12; ++i) {
    const bool kept = i >= 4;
    EXPECT_EQ(store->load(keys[i], warnings).has_value(), kept) << i;
  }
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(fs::exists(scratch.root / "last-sweep"));
}

TEST(Store, ASweepIsDueOnceADay) {
  Scratch scratch;
  auto first = open_store(scratch.root);
  (void)first->finish();
  ASSERT_TRUE(fs::exists(scratch.root / "last-sweep"));
  const Key key = make_key({"old"});
  first->save(key, "old");
  age(first->entry_path(key), std::chrono::hours(24 * 31));
  auto second = open_store(scratch.root);
  (void)second->finish();  // swept a moment ago: the old entry stays
  EXPECT_TRUE(fs::exists(second->entry_path(key)));
  age(scratch.root / "last-sweep", std::chrono::hours(25));
  (void)open_store(scratch.root)->finish();
  EXPECT_FALSE(fs::exists(second->entry_path(key)));
}

TEST(Store, RunsWritingAndReadingAtOnceNeverSeeAPartialEntry) {
  Scratch scratch;
  std::vector<Key> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(make_key({std::to_string(i)}));
  const auto payload = [](int i) {
    return std::string(1000 + i * 97, static_cast<char>('a' + i % 26));
  };
  std::vector<std::vector<std::string>> warnings(4);
  std::vector<int> wrong(4, 0);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        auto store = open_store(scratch.root);  // each thread as a run of its own
        for (int round = 0; round < 5; ++round) {
          for (int i = 0; i < 64; ++i) {
            if (auto got = store->load(keys[i], warnings[t]); got && *got != payload(i)) ++wrong[t];
            store->save(keys[i], payload(i));
          }
        }
        EXPECT_TRUE(store->finish().empty());
      });
    }
  }
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(warnings[t].empty()) << warnings[t].front();
    EXPECT_EQ(wrong[t], 0);
  }
  EXPECT_EQ(files_below(scratch.root / "v1"), 64u);  // no temporary file is left
}

TEST(Store, AnUnusableDirectoryIsAnError) {
  Scratch scratch;
  write_all_to(scratch.root / "file", "");
  auto opened = Store::open(scratch.root / "file" / "cache");
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened),
            (scratch.root / "file" / "cache").string() + ": Not a directory (os error 20)");
}

}  // namespace
}  // namespace marlox::cache
