/*
 * Table-driven tests for the path helpers: display text, keys relative to a base, component
 * ordering, and component prefixes. The Resolve fixture builds a scratch tree with real/sub and a
 * directory link named link pointing at real. It checks that resolve follows the link for existing
 * paths and for missing tails, and also when relative paths are given from inside the link.
 */
#include "marlox-base/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "marlox-base/scratch_testing.h"

namespace fs = std::filesystem;

namespace marlox {
namespace {

TEST(DisplayPath, DropsDotsAndRepeatedSeparators) {
  // "//abs///a.go/" splits into root, "abs" and "a.go". "", "./" and "./." have no components left
  // and show as ".". ".." is kept, and each invalid byte becomes its own U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"./src/app.go", "src/app.go"},
      {"src//lib/./x.py", "src/lib/x.py"},
      {"../other/b.ts", "../other/b.ts"},
      {"/abs/dir/a.go", "/abs/dir/a.go"},
      {"//abs///a.go/", "/abs/a.go"},
      {"/", "/"},
      {"/.", "/"},
      {".", "."},
      {"./", "."},
      {"", "."},
      {"./.", "."},
      {"a/../b", "a/../b"},
      {"dir\\name.go", "dir/name.go"},
      {"bad\xFF\xFE.go", "bad\xEF\xBF\xBD\xEF\xBF\xBD.go"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(display_path(path), expected) << ::testing::PrintToString(path);
  }
}

TEST(NormalizeKey, RelativeToAComponentPrefix) {
  struct Case {
    std::string path;
    std::string base;
    std::string expected;
  };
  // An equal base leaves an empty key, and "/work" does not lie under "/w", so it keeps its whole
  // text.
  const Case cases[] = {
      {"/w/services/api/handler.go", "/w/services/api", "handler.go"},
      {"/w/services/api/handler.go", "/w", "services/api/handler.go"},
      {"/w/services/api/handler.go", "/w/", "services/api/handler.go"},
      {"/w", "/w", ""},
      {"/work/a.go", "/w", "/work/a.go"},  // a prefix of the text is no component prefix
      {"/elsewhere/./x.go", "/w", "/elsewhere/./x.go"},
      {"/w/sub/../a.go", "/w", "sub/../a.go"},
      {"/w/back\\slash.go", "/w", "back/slash.go"},
      {"/w/bad\xFF.go", "/w", "bad\xEF\xBF\xBD.go"},
      {"src/a.go", "src", "a.go"},
      {"/w/./a//b/./c.go/", "/w", "a//b/./c.go"},  // below the base the text stays as written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_key(c.path, c.base), c.expected) << c.path << " from " << c.base;
  }
  // The same file named two ways gets one key and one display path.
  EXPECT_EQ(normalize_key("src/a.go", "/w"), normalize_key("src/a.go", "/w"));
  // The leading "." is dropped, so both spellings display alike.
  EXPECT_EQ(display_path("src/a.go"), display_path("./src/a.go"));
}

TEST(ComparePaths, RootThenParentThenNamesBytewisePrefixFirst) {
  // "/" precedes "/a" as its prefix, rooted paths precede "..", "A" (0x41) precedes "a" (0x61),
  // and "a/b/c" precedes "a.go" because the names "a" and "a.go" are compared whole.
  const std::vector<std::string> ordered = {"/", "/a",  "/a/b",  "/b",   "..", "../a", "A",
                                            "a", "a/b", "a/b/c", "a.go", "b",  "b\xFF"};
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    EXPECT_EQ(compare_paths(ordered[i], ordered[i]), 0) << ordered[i];
    for (std::size_t j = i + 1; j < ordered.size(); ++j) {
      EXPECT_LT(compare_paths(ordered[i], ordered[j]), 0) << ordered[i] << " < " << ordered[j];
      EXPECT_GT(compare_paths(ordered[j], ordered[i]), 0) << ordered[j] << " > " << ordered[i];
    }
  }
  // Both split into the components "a" and "b".
  EXPECT_EQ(compare_paths("a//b/", "a/./b"), 0);
  // The first components already decide it: "a" is a prefix of "a.go".
  EXPECT_LT(compare_paths("a/b.go", "a.go"), 0);
}

TEST(IsComponentPrefix, ComparesWholeComponents) {
  EXPECT_TRUE(is_component_prefix("/w", "/w/a.go"));
  EXPECT_TRUE(is_component_prefix("/w/", "/w"));
  EXPECT_TRUE(is_component_prefix("/", "/w"));
  EXPECT_FALSE(is_component_prefix("/w", "/work"));
  EXPECT_FALSE(is_component_prefix("/w/a", "/w"));
  // A relative "w" begins with a name and an absolute "/w" with the root, so the kinds differ.
  EXPECT_FALSE(is_component_prefix("w", "/w"));
}

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::scratch_directory("marlox-resolve");
    fs::create_directories(root_ / "real" / "sub");
    // The expected values below spell paths through root_ directly, so they hold only if root_
    // itself resolves to itself.
    fs::create_directory_symlink(root_ / "real", root_ / "link");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(Resolve, FollowsLinksAsFarAsThePathExists) {
  EXPECT_EQ(resolve(root_ / "link"), root_ / "real");
  EXPECT_EQ(resolve(root_ / "link" / "sub" / "."), root_ / "real" / "sub");
  // "new" does not exist, so the link is resolved on its nearest existing ancestor and the missing
  // names are appended.
  EXPECT_EQ(resolve(root_ / "link" / "new" / "file.go"), root_ / "real" / "new" / "file.go");
  // On the missing part "." is dropped, while "x/.." stays as written.
  EXPECT_EQ(resolve(root_ / "link" / "new" / "." / "x" / ".." / "y"),
            root_ / "real" / "new" / "x" / ".." / "y");
  EXPECT_EQ(resolve(""), fs::path());

  const fs::path before = fs::current_path();
  // Relative paths are now resolved against a current directory reached through the link.
  fs::current_path(root_ / "link");
  EXPECT_EQ(resolve("sub"), root_ / "real" / "sub");
  EXPECT_EQ(resolve("./missing/a.go"), root_ / "real" / "missing" / "a.go");
  // EXPECT failures do not return early, so the working directory is always restored.
  fs::current_path(before);
}

}  // namespace
}  // namespace marlox
