/*
 * Tests the stored form of scan results and how score uses the cache. The round-trip tests encode
 * a result with every list filled, then decode it under another path. The fixture gives each test
 * a scratch directory holding one Go file and an opened store. The score tests plant a result
 * under the file's key to show that a hit replaces the parse, and that any change to a key setting
 * misses it.
 */
#include "marlox-engine/scan_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "marlox-base/scratch_testing.h"
#include "marlox-engine/registry.h"
#include "marlox-lang-go/go.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// One function with one if, which the fresh scores below expect to score 1.
const std::string kSource = "package p\n\nfunc f(x int) {\n\tif x > 0 {}\n}\n";

// Fills each part that the stored form holds, so a round trip that drops or reorders one of them
// shows up as a difference.
TextAnalysis every_part() {
  TextAnalysis result;
  result.warnings = {"a/x.go: not valid UTF-8, undecodable bytes were replaced"};
  Unit unit;
  unit.name = "f";
  unit.language = "go";
  unit.line = 3;
  unit.end_line = 5;
  unit.score = 1;
  unit.increments = {Increment{4, 2, 1, 0, IncrementKind::If, ""}};
  result.units = {unit};
  result.strays = {StrayMarker{2, "why"}};
  result.parse_warnings = {ParseWarning{4, 9, 2, true}};
  return result;
}

TEST(ScanCache, AResultComesBackWithTheWarningsOfItsNewPath) {
  const std::vector<std::string_view> languages = language_ids();
  const std::optional<std::string> payload = encode_result(every_part(), "a/x.go");
  ASSERT_TRUE(payload);
  std::optional<TextAnalysis> back = decode_result(*payload, "b/y.go", languages);
  ASSERT_TRUE(back);
  TextAnalysis expected = every_part();
  expected.warnings = {"b/y.go: not valid UTF-8, undecodable bytes were replaced"};
  EXPECT_EQ(back->warnings, expected.warnings);
  EXPECT_EQ(back->units, expected.units);
  EXPECT_EQ(back->strays, expected.strays);
  EXPECT_EQ(back->parse_warnings, expected.parse_warnings);
  EXPECT_FALSE(back->generated);
  // Both one extra byte and one missing byte make the payload unreadable.
  EXPECT_EQ(decode_result(*payload + "x", "b/y.go", languages), std::nullopt);
  EXPECT_EQ(decode_result(payload->substr(0, payload->size() - 1), "b/y.go", languages),
            std::nullopt);
}

TEST(ScanCache, ResultsThatDependOnMoreThanTheKeyAreNotStored) {
  TextAnalysis stopped = every_part();
  stopped.over_budget = true;  // how far the parse got depends on the machine's load
  EXPECT_EQ(encode_result(stopped, "a/x.go"), std::nullopt);
  TextAnalysis elsewhere = every_part();
  // A warning without the "a/x.go: " prefix could not be renamed on decode, so the whole result is
  // refused.
  elsewhere.warnings.push_back("something that does not name the file");
  EXPECT_EQ(encode_result(elsewhere, "a/x.go"), std::nullopt);
}

class ScoreWithCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::scratch_directory("marlox-scan-cache");
    std::ofstream(root_ / "x.go", std::ios::binary) << kSource;
    std::vector<std::string> warnings;
    auto opened = cache::Store::open(root_ / "cache", warnings);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    store_ = std::move(*opened);
    // The identity is fixed text, so the keys here do not depend on the test binary.
    cache_ = ScanCache{store_.get(), "test-identity", language_ids()};
  }
  void TearDown() override { fs::remove_all(root_); }

  PlannedFile file() const {
    PlannedFile file;
    // The other PlannedFile fields keep their defaults: domain 0, top level, no stray markers,
    // parse warnings on.
    file.path = root_ / "x.go";
    file.display = "x.go";
    file.key = "x.go";
    file.language = &go::GO;
    return file;
  }

  fs::path root_;
  std::unique_ptr<cache::Store> store_;
  ScanCache cache_;
};

// What the store holds is what the scan reports: a stored result stands for the parse.
TEST_F(ScoreWithCache, AStoredResultStandsInForTheParse) {
  Parsers parsers;
  // The first score misses the cache, parses the file and stores its result.
  const Scored fresh = score(parsers, file(), false, &cache_);
  ASSERT_EQ(fresh.findings().size(), 1u);
  EXPECT_EQ(fresh.findings()[0].unit.score, 1u);

  TextAnalysis planted;
  Unit unit = fresh.findings()[0].unit;
  // The planted result differs from the real one only in its score, so a 99 coming back can only
  // come from the store.
  unit.score = 99;
  planted.units = {unit};
  const cache::Key key = result_key(cache_, file(), kSource, false);
  store_->save(key, *encode_result(planted, "x.go"));
  EXPECT_TRUE(store_->finish().empty());  // the batch is written, the planted result last
  const Scored cached = score(parsers, file(), false, &cache_);
  ASSERT_EQ(cached.findings().size(), 1u);
  EXPECT_EQ(cached.findings()[0].unit.score, 99u);
  // The display comes from the planned file, not from the payload.
  EXPECT_EQ(cached.findings()[0].display, "x.go");
  EXPECT_EQ(cached.scanned, std::optional<std::size_t>(0));

  // Another setting of the key is another result.
  EXPECT_EQ(score(parsers, file(), true, &cache_).findings().at(0).unit.score, 1u);
  // Turning toplevel off changes the key, so the planted 99 is not found and the file is parsed
  // again.
  PlannedFile flat = file();
  flat.toplevel = false;
  EXPECT_EQ(score(parsers, flat, false, &cache_).findings().at(0).unit.score, 1u);
  EXPECT_TRUE(store_->finish().empty());
}

TEST_F(ScoreWithCache, EverySettingOfTheFileIsInTheKey) {
  const cache::Key base = result_key(cache_, file(), kSource, false);
  EXPECT_EQ(result_key(cache_, file(), kSource, false), base);
  EXPECT_NE(result_key(cache_, file(), kSource, true), base);
  EXPECT_NE(result_key(cache_, file(), kSource + " ", false), base);
  ScanCache other = cache_;
  other.identity = "another binary";
  EXPECT_NE(result_key(other, file(), kSource, false), base);
  PlannedFile changed = file();
  changed.toplevel = false;
  EXPECT_NE(result_key(cache_, changed, kSource, false), base);
  changed = file();
  changed.stray_markers = true;
  EXPECT_NE(result_key(cache_, changed, kSource, false), base);
  changed = file();
  changed.parse_warnings = false;
  EXPECT_NE(result_key(cache_, changed, kSource, false), base);
  changed = file();
  // for_path picks the language by extension; TypeScript and TSX must give different keys even
  // though they share a name.
  changed.language = for_path("x.ts");
  EXPECT_NE(result_key(cache_, changed, kSource, false), base);
  changed.language = for_path("x.tsx");
  EXPECT_NE(result_key(cache_, changed, kSource, false), result_key(
                                                             cache_,
                                                             [&] {
                                                               PlannedFile ts = file();
                                                               ts.language = for_path("x.ts");
                                                               return ts;
                                                             }(),
                                                             kSource, false));
  // Where the file is and which domain it belongs to are not.
  changed = file();
  // Display, key and domain are left out of the key, so the same bytes found under another path
  // reuse the stored result.
  changed.display = "elsewhere/x.go";
  changed.key = "x.go";
  changed.domain = 3;
  EXPECT_EQ(result_key(cache_, changed, kSource, false), base);
}

}  // namespace
}  // namespace marlox
