/*
 * Tests building a Baseline from findings, looking scores up, and saving and loading through
 * scratch files. Saving is checked for its exact layout, its refusal to replace anything that does
 * not look like a baseline, and its confinement to a directory once links are resolved. Loading is
 * checked for both accepted shapes and for the exact words and line/column of each problem, so
 * that messages stay stable for people mending files by hand.
 */
#include "marlox-engine/baseline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "marlox-base/files.h"
#include "marlox-base/scratch_testing.h"
#include "marlox-engine/findings_for_test.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;
using testing::finding;

// What a failure says after the path of its file; nothing for a success.
template <typename T>
std::optional<std::string> problem(const Result<T>& result) {
  if (result) return std::nullopt;
  Error error = result.error();
  // Clearing the path lets the expected strings leave out the scratch directory.
  error.path.clear();
  return error.text();
}

class BaselineFile : public ::testing::Test {
 protected:
  // Each test gets its own directory, and TearDown removes it with everything written there.
  void SetUp() override { dir_ = testing::scratch_directory("marlox-baseline"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(std::string_view name, std::string_view text) {
    fs::path path = dir_ / name;
    // Written in binary mode, so NUL, "\r" and other bytes reach the file as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  Result<Baseline> load_text(std::string_view text) {
    return Baseline::load(write("baseline.json", text));
  }
  std::string load_error(std::string_view text) {
    auto loaded = load_text(text);
    // A text that loads returns "(loaded)" rather than an empty string, so a case expected to fail
    // shows plainly that it did not.
    if (!loaded) return problem(loaded).value_or("");
    return "(loaded)";
  }

  fs::path dir_;
};

// b/c.go is inserted before a.go, yet kSampleText lists a.go first, so the round trip checks that
// the saved text orders files by key.
Baseline sample() {
  Baseline baseline;
  baseline.entries["b/c.go"] = {{"Server::Run", 20}, {"main", 17}};
  baseline.entries["a.go"] = {{"f", 16}};
  return baseline;
}

constexpr std::string_view kSampleText = R"({
  "version": 1,
  "entries": {
    "a.go": {
      "f": 16
    },
    "b/c.go": {
      "Server::Run": 20,
      "main": 17
    }
  }
}
)";

TEST(Baseline, FromFindingsKeepsQualifiedNamesAndTheHighestScore) {
  // Three findings for a.go's f with scores 12, 17 and 14 keep only 17, and the container "Server"
  // qualifies Run as "Server::Run".
  std::vector<Located> findings = {
      finding({.key = "a.go", .name = "f", .score = 12}),
      finding({.key = "a.go", .name = "f", .score = 17}),
      finding({.key = "a.go", .name = "f", .score = 14}),
      finding({.key = "b/c.go", .name = "Run", .score = 20, .container = "Server"}),
  };
  std::vector<const Located*> pointers;
  for (const Located& f : findings) pointers.push_back(&f);
  Baseline baseline = Baseline::from_findings(pointers);
  EXPECT_EQ(baseline.version, 1u);
  EXPECT_EQ(baseline.entries["a.go"], (std::map<std::string, std::uint32_t>{{"f", 17}}));
  EXPECT_EQ(baseline.entries["b/c.go"],
            (std::map<std::string, std::uint32_t>{{"Server::Run", 20}}));
}

TEST(Baseline, RecordedNeedsBothTheFileAndTheUnit) {
  Baseline baseline = sample();
  EXPECT_EQ(baseline.recorded(finding({.key = "b/c.go", .name = "Run", .container = "Server"})),
            20u);
  // Without its container, Run does not match "Server::Run". A known unit name under an unrecorded
  // file (main under x.go) also finds nothing.
  EXPECT_EQ(baseline.recorded(finding({.key = "b/c.go", .name = "Run"})), std::nullopt);
  EXPECT_EQ(baseline.recorded(finding({.key = "x.go", .name = "main"})), std::nullopt);
}

TEST_F(BaselineFile, SavesTheFixedLayoutAndRoundTrips) {
  // Neither "new" nor "deeper" exists yet, so save must create them.
  fs::path path = dir_ / "new" / "deeper" / "baseline.json";
  ASSERT_EQ(problem(sample().save(path)), std::nullopt);
  EXPECT_EQ(read(path), kSampleText);

  auto loaded = Baseline::load(path);
  ASSERT_TRUE(loaded.ok()) << problem(loaded).value_or("");
  EXPECT_EQ((*loaded), sample());
  // Saving over the file just written exercises replacing an existing baseline.
  ASSERT_EQ(problem((*loaded).save(path)), std::nullopt);
  EXPECT_EQ(read(path), kSampleText);

  // Only the baseline itself is left behind: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(BaselineFile, EmptyBaselineLayout) {
  fs::path path = dir_ / "empty.json";
  ASSERT_EQ(problem(Baseline().save(path)), std::nullopt);
  EXPECT_EQ(read(path), "{\n  \"version\": 1,\n  \"entries\": {}\n}\n");
  auto loaded = Baseline::load(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE((*loaded).entries.empty());
}

TEST_F(BaselineFile, OddKeysSurviveSaveAndLoad) {
  Baseline baseline;
  // Keys with quotes, backslashes, a tab and a 0x01 byte must come back equal, and the expected
  // texts show how each is escaped while multi-byte UTF-8 stays raw.
  baseline.entries["dir \"q\"\\x.go"] = {{"C::m\\n\t\x01", 16}, {"caf\xC3\xA9", 17}};
  fs::path path = dir_ / "odd.json";
  ASSERT_EQ(problem(baseline.save(path)), std::nullopt);
  std::string text = read(path);
  EXPECT_NE(text.find(R"("dir \"q\"\\x.go")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("C::m\\n\t\u0001")"), std::string::npos) << text;
  EXPECT_NE(text.find("\"caf\xC3\xA9\""), std::string::npos) << text;  // raw UTF-8
  auto loaded = Baseline::load(path);
  ASSERT_TRUE(loaded.ok()) << problem(loaded).value_or("");
  EXPECT_EQ((*loaded), baseline);
}

TEST_F(BaselineFile, SaveReplacesAnExistingFileWhole) {
  // Only the first byte that is not a blank decides, here "{". The old text is longer than the new
  // one, so an exact match shows none of it is left at the end.
  fs::path path = write("baseline.json", "{" + std::string(5000, ' ') + "}");
  ASSERT_EQ(problem(Baseline().save(path)), std::nullopt);
  EXPECT_EQ(read(path), "{\n  \"version\": 1,\n  \"entries\": {}\n}\n");
}

TEST_F(BaselineFile, SaveFailuresNameTheSystemError) {
  // "plain" is a regular file, so using it as a directory fails with the system's own message and
  // leaves the file untouched.
  fs::path file = write("plain", "x");
  auto error = problem(Baseline().save(file / "baseline.json"));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Not a directory (os error 20)");
  EXPECT_EQ(read(file), "x");
}

// Only a missing, empty or baseline-like regular file is replaced; anything else is
// refused and left as it was, with no temporary behind.
TEST_F(BaselineFile, SaveReplacesOnlyWhatLooksLikeABaseline) {
  const std::string refused_text =
      "not a baseline (it does not begin with `{` or `[`); refusing to overwrite it";
  const std::string not_regular = "not a regular file; refusing to replace it with a baseline";
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> error;
  } cases[] = {
      {"empty.json", "", std::nullopt},
      {"blank.json", " \n\t\r\n", std::nullopt},
      {"conflict.json", "\n  {\n<<<<<<< HEAD\n", std::nullopt},
      {"array.json", "[1, {}]", std::nullopt},
      {"main.go", "package main\n", refused_text},
      {"bom.json", "\xEF\xBB\xBF{}", refused_text},
  };
  // A refused file must still hold exactly its old text.
  for (const Case& c : cases) {
    const fs::path path = write(c.name, c.text);
    EXPECT_EQ(problem(Baseline().save(path)), c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(read(path), c.text) << c.name;
    }
  }

  // A directory, a FIFO and a link to a device all fail the regular-file test, and the link itself
  // stays in place.
  fs::create_directories(dir_ / "taken.json");
  EXPECT_EQ(problem(Baseline().save(dir_ / "taken.json")), not_regular);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(problem(Baseline().save(dir_ / "pipe.json")), not_regular);
  fs::create_symlink("/dev/null", dir_ / "device.json");
  EXPECT_EQ(problem(Baseline().save(dir_ / "device.json")), not_regular);
  EXPECT_TRUE(fs::is_symlink(dir_ / "device.json"));
  // A self-referring link and a dangling link report the system error. The target is checked
  // before directories are created, so "nowhere" is not made.
  fs::create_symlink("loop.json", dir_ / "loop.json");
  EXPECT_EQ(problem(Baseline().save(dir_ / "loop.json")),
            "Too many levels of symbolic links (os error 40)");
  fs::create_symlink("nowhere/x.json", dir_ / "dangling.json");
  EXPECT_EQ(problem(Baseline().save(dir_ / "dangling.json")),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  std::size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // Any entry whose name holds ".tmp-" counts as a leftover temporary.
    temporaries += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  EXPECT_EQ(temporaries, 0u);
}

// Within a confining directory, a path is written only if it stays inside once links
// are resolved; a link that stays inside is written through.
TEST_F(BaselineFile, ConfinedSaveStaysInsideTheDirectory) {
  const fs::path root = dir_ / "root";
  const fs::path outside = write("outside.json", "{}");
  // "out-link.json" points at a file outside root, "up" points at root's parent, and "kept-link"
  // points at a directory inside root.
  fs::create_directories(root / "kept");
  fs::create_symlink(outside, root / "out-link.json");
  fs::create_symlink(dir_, root / "up");
  fs::create_symlink("kept", root / "kept-link");
  const auto refusal = [&](const fs::path& target) {
    return "resolves to `" + target.string() + "`, outside the workspace `" + root.string() +
           "`; refusing to write a baseline there";
  };

  EXPECT_EQ(problem(Baseline().save(root / "out-link.json", root)), refusal(outside));
  EXPECT_EQ(problem(Baseline().save(root / "up/outside.json", root)), refusal(outside));
  EXPECT_EQ(problem(Baseline().save(root / "../outside.json", root)), refusal(outside));
  // "new" does not exist, yet "new/../.." still leaves root once normalized. "new/../up/x.json"
  // becomes root/up/x.json, which resolves to the scratch directory's x.json.
  EXPECT_EQ(problem(Baseline().save(root / "new/../../outside.json", root)), refusal(outside));
  EXPECT_EQ(problem(Baseline().save(root / "new/../up/x.json", root)), refusal(dir_ / "x.json"));
  // Root itself is refused, because a target must lie strictly below it.
  EXPECT_EQ(problem(Baseline().save(root, root)), refusal(root));
  EXPECT_EQ(read(outside), "{}");
  // Every refusal comes before any directory is created, so "new" never appears.
  EXPECT_FALSE(fs::exists(root / "new"));

  // The link resolves inside root, so the file is written into "kept".
  ASSERT_EQ(problem(sample().save(root / "kept-link/b.json", root)), std::nullopt);
  EXPECT_EQ(read(root / "kept/b.json"), kSampleText);
  ASSERT_EQ(problem(sample().save(root / "deep/er/c.json", root)), std::nullopt);
  EXPECT_EQ(read(root / "deep/er/c.json"), kSampleText);

  // Unconfined, the same link is the caller's own choice and is written through.
  ASSERT_EQ(problem(sample().save(root / "out-link.json")), std::nullopt);
  EXPECT_EQ(read(outside), kSampleText);
  EXPECT_TRUE(fs::is_symlink(root / "out-link.json"));
}

TEST_F(BaselineFile, ReadingRefusesSpecialAndOversizedFiles) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(problem(Baseline::load(dir_ / "pipe.json")).value_or(""), "not a regular file");
  fs::create_symlink("/dev/zero", dir_ / "zero.json");
  EXPECT_EQ(problem(Baseline::load(dir_ / "zero.json")).value_or(""), "not a regular file");
  const fs::path big = dir_ / "big.json";
  { std::ofstream out(big, std::ios::binary); }
  // One byte over the limit is refused at read time, with no need to read the content.
  fs::resize_file(big, kBaselineFileLimit + 1);  // sparse: no disk space used
  EXPECT_EQ(problem(Baseline::load(big)).value_or(""),
            "larger than 256 MiB, the most a baseline file may hold");
}

TEST_F(BaselineFile, LoadAcceptsTheTwoShapesInAnyOrder) {
  struct Case {
    std::string_view text;
    Baseline expected;
  };
  Baseline one;
  one.entries["a.go"] = {{"f", 3}};
  // The first case repeats "f", and the last value, 3, wins. It also carries an unknown field
  // holding an array and an object, which is skipped, and it gives "version" after "entries". The
  // second case is the array form with white space around it.
  Case cases[] = {
      {R"({"entries": {"a.go": {"f": 1, "f": 3}}, "comment": [1, {"x": null}], "version": 1})",
       one},
      {" [1, {\"a.go\": {\"f\": 3}}] \n", one},
      {R"({"version": 1, "entries": {}})", Baseline()},
      {R"({"version": 1, "entries": {"a.go": {"f": 4294967295}}})",
       [] {
         Baseline b;
         b.entries["a.go"] = {{"f", 4294967295u}};
         return b;
       }()},
  };
  for (const Case& c : cases) {
    auto loaded = load_text(c.text);
    ASSERT_TRUE(loaded.ok()) << c.text << ": " << problem(loaded).value_or("");
    EXPECT_EQ((*loaded), c.expected) << c.text;
  }
}

TEST_F(BaselineFile, LoadErrorsNameTheProblemAndItsPlace) {
  struct Case {
    std::string_view text, error;
  } cases[] = {
      {"{\n  \"version\": 2,\n  \"entries\": {}\n}\n",
       "baseline format version 2 is not supported (expected 1); regenerate with "
       "--write-baseline"},
      {"{\n  \"version\": 1\n}", "missing field `entries` at line 3 column 1"},
      {"{\"entries\": {}}", "missing field `version` at line 1 column 15"},
      {"{\"version\": 1, \"version\": 1, \"entries\": {}}",
       "duplicate field `version` at line 1 column 24"},
      {"{\"version\": 1,\n \"entries\": {\"a\": {\"f\": -1}}}",
       "invalid value: integer `-1`, expected u32 at line 2 column 26"},
      {"{\"version\": 1, \"entries\": {\"a\": {\"f\": 4294967296}}}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 48"},
      {"{\"version\": 1, \"entries\": {\"a\": {\"f\": 1.5}}}",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 41"},
      {"[-0, {}]", "invalid type: floating point `-0.0`, expected u32 at line 1 column 3"},
      {"[1e-7, {}]", "invalid type: floating point `1e-7`, expected u32 at line 1 column 5"},
      {"[18446744073709551616, {}]",
       "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 21"},
      {"{\"version\": \"1\", \"entries\": {}}",
       "invalid type: string \"1\", expected u32 at line 1 column 15"},
      {"{\"version\": 1, \"entries\": []}",
       "invalid type: sequence, expected a map at line 1 column 26"},
      {"{\"version\": 1, \"entries\": {\"a\": 3}}",
       "invalid type: integer `3`, expected a map at line 1 column 33"},
      {"{\"version\": 1, \"entries\": {}} x", "trailing characters at line 1 column 31"},
      {"[1]", "invalid length 1, expected struct Baseline with 2 elements at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"version\": 1, \"entries\": {}", "EOF while parsing an object at line 1 column 28"},
      {"{\"version\" 1}", "expected `:` at line 1 column 12"},
      {"{\"version\": 1,}", "trailing comma at line 1 column 15"},
      {"nope", "expected ident at line 1 column 2"},
      {"7", "invalid type: integer `7`, expected struct Baseline at line 1 column 1"},
      {"{\"version\": 1, \"entries\": {}, \"x\": [1 2]}",
       "expected `,` or `]` at line 1 column 39"},
  };
  // Each mismatch prints the case's text, so the failing input is named.
  for (const Case& c : cases) EXPECT_EQ(load_error(c.text), c.error) << c.text;
}

// The parser's lexical problems, each worded and placed as the reader always has: a file
// mended by its message reads the same whichever release reported it.
TEST_F(BaselineFile, LoadErrorsInTokensKeepTheirWordsAndPlaces) {
  using namespace std::string_literals;
  struct Case {
    std::string text, error;
  } cases[] = {
      {"[1, {\"a\": {\"f\x01\": 1}}]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {"[1, {\"a\": {\"f\0\": 1}}]"s,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {"[1, {}]\0"s, "trailing characters at line 1 column 8"},
      {"[1, {\"a\\x\": {}}]", "invalid escape at line 1 column 9"},
      {"[1, {\"\\uDC00\": {}}]", "lone leading surrogate in hex escape at line 1 column 12"},
      {"[1, {\"\\uD800\\u0041\": {}}]", "lone leading surrogate in hex escape at line 1 column 18"},
      {"[1, {\"\\uD800x\": {}}]", "unexpected end of hex escape at line 1 column 13"},
      {"[1, {\"\\uD800", "unexpected end of hex escape at line 1 column 12"},
      {"[1, {\"a", "EOF while parsing a string at line 1 column 7"},
      {"[01, {}]", "invalid number at line 1 column 3"},
      {"[1.x, {}]", "invalid number at line 1 column 4"},
      {"[-", "EOF while parsing a value at line 1 column 2"},
      {"{\"x\": 1e400, \"version\": 1, \"entries\": {}}",
       "number out of range at line 1 column 11"},
      {"{\"version\": 1, \"entries\": {\"a\": {\"f\": tru}}}",
       "expected ident at line 1 column 42"},
      {"{\"version\": 1, \"entries\": {}, 3: 1}", "key must be a string at line 1 column 31"},
      {"[1, {}, 3]", "trailing characters at line 1 column 9"},
      {"[1, {}, ]", "trailing comma at line 1 column 9"},
      {"{\"version\": 1, \"entries\": {}, \"version\": 2}",
       "duplicate field `version` at line 1 column 39"},
      {"\xEF\xBB\xBF{\"version\": 1, \"entries\": {}}", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_error(c.text), c.error) << c.text;
}

TEST_F(BaselineFile, LoadReadFailures) {
  EXPECT_EQ(problem(Baseline::load(dir_ / "missing.json")).value_or(""),
            "No such file or directory (os error 2)");
  // Invalid UTF-8 is refused before parsing, so the message has no line or column.
  EXPECT_EQ(load_error("{\"version\": 1, \"entries\": {\"\xff\": {}}}"),
            "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace marlox
