// The result cache end to end: where it lives and when it is used; output byte for byte
// that of a run without it, in every format, over every language's fixtures, cold, warm
// and shared between concurrent runs; damaged entries and databases are told once and
// scored anew.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness.h"
#include "marlox-cache/database.h"

namespace marlox::e2e {
namespace {

// Runs the linter as a separate process over scratch workspaces and compares what it prints with
// and without a result cache. The parameterised scenarios check which option or variable picks the
// cache directory, when nothing is written, and what is said when no cache can be used. The other
// tests compare plain runs with cold and warm cached runs, damage the stored database through the
// cache library, and race two runs on one cache. stored_keys and change_database open the database
// file directly, so they depend on its name and on an `entries` table with `key` and `body`
// columns.
const std::string BIG = go_file({go_func("big", 16)});  // big: line 3, score 16
// Every scenario that expects a cache directory to be made compares its tag file with this text
// exactly.
const std::string TAG =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by marlox-lint.\n"
    "# For information about cache directory tags see https://bford.info/cachedir/\n";
// The text line of BIG's single unit. Scenarios expect it on stdout even when the cache is
// unusable, because a cache failure must not change the report.
const std::string REPORT = "  16  a.go:3  big\n";
const std::string SUMMARY = "\n1 unit(s) over the threshold\n";
// Ends every cache warning, before the summary line.
const std::string WITHOUT = "; the run goes on without the cache\n";
// The file the helpers open inside a cache directory; if the linter used another name, stored_keys
// would quietly return nothing.
const std::string DATABASE = "results-2.sqlite";

// Each Scenario carries its files, arguments, environment and expected stdout, stderr and status
// for check_scenario. Its `after` list names paths with their expected content, using nullopt
// where a tag must not have been written.
class CacheOptions : public testing::TestWithParam<Scenario> {};

TEST_P(CacheOptions, SaysExactlyThis) {
  check_scenario(GetParam());
}

// Together the cases give a precedence: `--cache-dir`, then MARLOX_LINT_CACHE_DIR (an empty value
// falls through), then an absolute XDG_CACHE_HOME, then HOME/.cache. Status 1 comes from BIG's
// breach; an empty `--cache-dir=` is a usage error with status 2.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CacheOptions,
    testing::Values(
        Scenario{.name = "cache_dir_implies_cache",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache-dir", "c"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .after = {{"c/CACHEDIR.TAG", TAG}}},
        Scenario{.name = "variable_chooses_where",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .env = {{"MARLOX_LINT_CACHE_DIR", "{root}/m"}, {"XDG_CACHE_HOME", "{root}/x"}},
                 .after = {{"m/CACHEDIR.TAG", TAG}, {"x/marlox-lint/CACHEDIR.TAG", std::nullopt}}},
        Scenario{.name = "option_wins_over_the_variable",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache-dir=c"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .env = {{"MARLOX_LINT_CACHE_DIR", "{root}/m"}},
                 .after = {{"c/CACHEDIR.TAG", TAG}, {"m/CACHEDIR.TAG", std::nullopt}}},
        Scenario{.name = "xdg_cache_home",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .env = {{"MARLOX_LINT_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "{root}/x"}},
                 .after = {{"x/marlox-lint/CACHEDIR.TAG", TAG}}},
        Scenario{.name = "home_when_xdg_is_relative",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .env = {{"XDG_CACHE_HOME", "x"}, {"HOME", "{root}/h"}},
                 .after = {{"h/.cache/marlox-lint/CACHEDIR.TAG", TAG}}},
        // A run writes nowhere unless asked.
        Scenario{.name = "variable_alone_does_not_turn_it_on",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .env = {{"MARLOX_LINT_CACHE_DIR", "{root}/m"}},
                 .after = {{"m/CACHEDIR.TAG", std::nullopt}}},
        Scenario{.name = "not_used_with_stdin",
                 .files = {{"a.go", ""}},
                 .args = {"--stdin", "--stdin-path", "a.go", "--cache-dir", "c"},
                 .out = REPORT,
                 .err = SUMMARY,
                 .status = 1,
                 .stdin_bytes = BIG,
                 .after = {{"c/CACHEDIR.TAG", std::nullopt}}},
        Scenario{.name = "no_directory_known",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache"},
                 .out = REPORT,
                 .err = "no cache directory: none of `--cache-dir`, `MARLOX_LINT_CACHE_DIR`, "
                        "`XDG_CACHE_HOME` and `HOME` is set" +
                        WITHOUT + SUMMARY,
                 .status = 1,
                 .env = {{"HOME", std::nullopt},
                         {"XDG_CACHE_HOME", std::nullopt},
                         {"MARLOX_LINT_CACHE_DIR", std::nullopt}}},
        Scenario{.name = "unusable_directory",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache-dir", "a.go/c"},
                 .out = REPORT,
                 .err = "a.go/c: Not a directory (os error 20)" + WITHOUT + SUMMARY,
                 .status = 1},
        // In github format the warning is data, never a workflow command.
        Scenario{.name = "unusable_directory_github",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache-dir", "a.go/c", "--format", "github"},
                 .out = "::error file=a.go,line=3,title=marlox-lint::a.go:3: big scores 16, over "
                        "the threshold of 15\n",
                 .err = "a.go/c: Not a directory (os error 20)" + WITHOUT +
                        "\n1 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "empty_cache_dir_is_a_usage_error",
                 .files = {{"a.go", BIG}},
                 .args = {"a.go", "--cache-dir="},
                 .err = "error: --cache-dir: invalid value `` for --cache-dir: expected a "
                        "path\n[\\s\\S]*",
                 .status = 2,
                 .err_is_pattern = true}),
    scenario_name);

// Sorted so that every run gets the same argument order. Returns empty when MARLOX_SOURCE_DIR is
// unset, which the callers' size assertions turn into a failure.
std::vector<std::string> fixture_directories() {
  const char* source = std::getenv("MARLOX_SOURCE_DIR");
  if (!source) return {};
  std::vector<std::string> directories;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("marlox-lang-") && fs::is_directory(entry.path() / "fixtures")) {
      directories.push_back((entry.path() / "fixtures").string());
    }
  }
  std::sort(directories.begin(), directories.end());
  return directories;
}

Outcome lint(std::vector<std::string> args, const fs::path& cwd) {
  return run_linter(Invocation{.args = std::move(args), .cwd = cwd});
}

// Compares all three streams; `what` labels which variant and phase failed.
void expect_same(const Outcome& got, const Outcome& expected, const std::string& what) {
  EXPECT_EQ(got.out, expected.out) << what;
  EXPECT_EQ(got.err, expected.err) << what;
  EXPECT_EQ(got.status, expected.status) << what;
}

// The keys of the entries in the cache at `cache`, in lower-case hexadecimal, in order.
std::vector<std::string> stored_keys(const fs::path& cache) {
  std::vector<std::string> keys;
  cache::DatabaseFailure failure;
  auto database = cache::Database::open(cache / DATABASE, 1000, failure);
  auto select = database ? database->prepare("SELECT lower(hex(key)) FROM entries ORDER BY key")
                         : std::nullopt;
  if (!select) return keys;
  while (select->step() == cache::Step::row) keys.emplace_back(select->blob(0));
  return keys;
}

// A failed ASSERT here only returns from this helper; the calling test carries on with an
// unchanged database.
void change_database(const fs::path& cache, const std::string& sql) {
  cache::DatabaseFailure failure;
  auto database = cache::Database::open(cache / DATABASE, 1000, failure);
  ASSERT_TRUE(database) << failure.text;
  ASSERT_TRUE(database->execute(sql.c_str())) << database->failure().text;
}

// Every format and the options that change what a file gives, one after another on one
// cache, so that a setting missing from the key would hand one run another's results.
TEST(Cache, OutputIsByteForByteThatOfARunWithoutIt) {
  const std::vector<std::string> fixtures = fixture_directories();
  // Fewer than six directories usually means MARLOX_SOURCE_DIR points at the wrong tree.
  ASSERT_GE(fixtures.size(), 6u) << "MARLOX_SOURCE_DIR must name the source tree";
  ScratchDir scratch;
  // One cache shared by every variant, so a later variant's runs meet entries left by earlier
  // ones.
  const std::string cache = (scratch.root() / "cache").string();
  const std::vector<std::vector<std::string>> variants = {
      {"--format", "text"},
      {"--format", "text", "--all", "--explain", "--report-unused-markers"},
      {"--format", "json", "--all"},
      {"--format", "json", "--all", "--explain"},
      {"--format", "github"},
      {"--format", "sarif", "--all", "--explain", "--report-unused-markers"},
      {"--format", "html"},
      {"--format", "json", "--all", "--no-toplevel"},
      {"--format", "json", "--all", "--no-parse-warnings", "--report-unused-markers"},
      {"--format", "text", "--over", "3", "-j", "1"},
  };
  // For each variant, a plain run sets the reference, then a cold and a warm cached run must match
  // it byte for byte. An option left out of the key would let the warm run reuse another variant's
  // results.
  for (const std::vector<std::string>& variant : variants) {
    std::vector<std::string> args = fixtures;
    args.insert(args.end(), variant.begin(), variant.end());
    const std::string what = testing::PrintToString(variant);
    const Outcome plain = lint(args, scratch.root());
    ASSERT_NE(plain.status, -1) << what;
    args.insert(args.end(), {"--cache-dir", cache});
    expect_same(lint(args, scratch.root()), plain, what + " cold");
    expect_same(lint(args, scratch.root()), plain, what + " warm");
  }
  // Guards against a cache that is never written, which would make every comparison above pass
  // trivially.
  EXPECT_FALSE(stored_keys(cache).empty());
}

TEST(Cache, AChangedFileIsScoredAnew) {
  ScratchDir work;
  work.write("w/a.go", BIG);
  work.write("w/b.go", go_file({go_func("small", 3)}));
  const std::vector<std::string> cached = {"w", "--all", "--cache-dir", "cache"};
  (void)lint(cached, work.root());
  // A key that ignored the file's content would make the next run print the cached score 16.
  work.write("w/a.go", go_file({go_func("big", 17)}));
  const Outcome changed = lint(cached, work.root());
  EXPECT_NE(changed.out.find("  17  w/a.go:3  big\n"), std::string::npos) << changed.out;
  expect_same(changed, lint({"w", "--all"}, work.root()), "after the change");
}

TEST(Cache, ADamagedEntryIsToldOnceAndWrittenAnew) {
  ScratchDir scratch;
  scratch.write("w/a.go", BIG);
  scratch.write("w/b.go", go_file({go_func("small", 3)}));
  scratch.write("w/c.go", go_file({go_func("other", 2)}));
  const std::vector<std::string> args = {"w", "--all", "--cache-dir", "cache"};
  const Outcome plain = lint({"w", "--all"}, scratch.root());
  (void)lint(args, scratch.root());
  const fs::path cache = scratch.root() / "cache";
  const std::vector<std::string> keys = stored_keys(cache);
  // One entry per file is expected, so each of the three keys can be damaged in its own way.
  ASSERT_EQ(keys.size(), 3u);
  const auto where = [](const std::string& key) { return " WHERE key = x'" + key + "';"; };
  // The first body is cut to half its length and the second becomes unrelated bytes. In the third,
  // the byte 12 from the end is toggled between 00 and 01 and the length is kept. For a 100-byte
  // body that keeps bytes 1-88, flips byte 89 and keeps bytes 90-100.
  change_database(cache, "UPDATE entries SET body = substr(body, 1, length(body) / 2)" +
                             where(keys[0]) + "UPDATE entries SET body = CAST('foreign' AS BLOB)" +
                             where(keys[1]) +
                             "UPDATE entries SET body = substr(body, 1, length(body) - 12) ||"
                             " CASE WHEN substr(body, length(body) - 11, 1) = x'00' THEN x'01'"
                             " ELSE x'00' END || substr(body, length(body) - 10)" +
                             where(keys[2]));

  const Outcome damaged = lint(args, scratch.root());
  EXPECT_EQ(damaged.out, plain.out);
  EXPECT_EQ(damaged.status, plain.status);
  // Each key must be warned about exactly once: the second search, which starts just after the
  // first match, must find nothing.
  for (const std::string& key : keys) {
    const std::string warning = "cache/" + DATABASE + ": damaged or foreign cache entry " + key +
                                "; it is ignored and written anew\n";
    const std::size_t at = damaged.err.find(warning);
    EXPECT_NE(at, std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.err.find(warning, at + 1), std::string::npos) << damaged.err;
  }
  // The run after the damaged one must be quiet again, which shows the entries were rewritten.
  expect_same(lint(args, scratch.root()), plain, "after the entries were written anew");
}

TEST(Cache, ADamagedDatabaseIsToldOnceAndMadeAnew) {
  ScratchDir scratch;
  scratch.write("w/a.go", BIG);
  const std::vector<std::string> args = {"w", "--cache-dir", "cache"};
  const Outcome plain = lint({"w"}, scratch.root());
  (void)lint(args, scratch.root());
  // Text that is not a database at all, replacing the file the earlier run made.
  scratch.write("cache/" + DATABASE, "foreign\n");
  const Outcome damaged = lint(args, scratch.root());
  EXPECT_EQ(damaged.out, plain.out);
  EXPECT_EQ(damaged.status, plain.status);
  // The warning must come first and then exactly the plain run's stderr, with no second warning.
  EXPECT_EQ(damaged.err, "cache/" + DATABASE +
                             ": damaged or foreign cache database; it is ignored and made anew\n" +
                             plain.err);
  expect_same(lint(args, scratch.root()), plain, "after the database was made anew");
  // A database made anew holds just the entry for the single file.
  EXPECT_EQ(stored_keys(scratch.root() / "cache").size(), 1u);
}

TEST(Cache, ConcurrentRunsOnOneCacheAreEachCorrect) {
  const std::vector<std::string> fixtures = fixture_directories();
  ASSERT_FALSE(fixtures.empty());
  ScratchDir scratch;
  std::vector<std::string> args = fixtures;
  args.insert(args.end(), {"--format", "json", "--all", "--explain"});
  const Outcome plain = lint(args, scratch.root());
  args.insert(args.end(), {"--cache-dir", (scratch.root() / "cache").string()});
  // Round 0 races two runs on an empty cache and round 1 on a filled one. The cache is then
  // deleted so that round 2 races cold again.
  for (int round = 0; round < 3; ++round) {
    Outcome first;
    Outcome second;
    {
      std::jthread one([&] { first = lint(args, scratch.root()); });
      std::jthread two([&] { second = lint(args, scratch.root()); });
    }
    expect_same(first, plain, "first, round " + std::to_string(round));
    expect_same(second, plain, "second, round " + std::to_string(round));
    if (round == 1) fs::remove_all(scratch.root() / "cache");  // the last round starts cold
  }
}

}  // namespace
}  // namespace marlox::e2e
