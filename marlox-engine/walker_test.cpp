/*
 * Exercises `walk_directory`, its ignore handling and the git-configuration reader inside a fresh
 * scratch directory per test. `WalkerTest` points HOME at `dir_/home` and unsets XDG_CONFIG_HOME,
 * so the only global git settings a walk can see are files the test itself writes. `file` and
 * `mkdir` lay out trees, and `walk` collects every produced entry keyed by its path relative to
 * `dir_`. `names` lists those keys in the map's sorted order, so expectations are written
 * alphabetically. The free tests call `IgnoreRules::parse`/`match` and `excludes_file_setting`
 * directly, without the file system.
 */
#include "marlox-engine/walker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "marlox-base/scratch_testing.h"
#include "marlox-engine/walker_ignore.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;
using Type = WalkEntry::Type;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // The previous value is captured before any change, so the destructor can put back exactly what
  // was there; a nullopt `value` means the variable is removed for the object's lifetime.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The `getenv` result is copied into a string at once, because a later `setenv` or `unsetenv`
    // may invalidate that pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that did not exist before is unset again rather than set to an empty string, so
  // code that checks for presence sees the original state.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Members are initialised in declaration order, and `home_` is built from `dir_`, so `dir_` must
// stay declared before it. The environment is restored only after the destructor body has removed
// the directory.
class WalkerTest : public ::testing::Test {
 protected:
  // HOME points at a directory that may not exist yet, and XDG_CONFIG_HOME is unset, so global
  // excludes default to `dir_/home/.config/git/ignore`.
  WalkerTest() : dir_(make_temp()), home_("HOME", dir_ / "home"), xdg_("XDG_CONFIG_HOME", {}) {}
  ~WalkerTest() override {
    // Owner permissions are added back on the scratch directory before `remove_all`, so the
    // removal can still enter it even when a test has changed its mode.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  static fs::path make_temp() { return testing::scratch_directory("marlox-walker"); }

  // Text is written in binary mode, so "\r\n" line ends and byte-order-mark bytes reach the disk
  // unchanged.
  void file(const std::string& relative, std::string_view text = "") {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void mkdir(const std::string& relative) { fs::create_directories(dir_ / relative); }

  // Entries below `start` (relative to the temp dir), keyed by their path relative to it.
  std::map<std::string, Type> walk(const std::string& start, WalkOptions options = {}) {
    std::map<std::string, Type> out;
    walk_directory(dir_ / start, options, [&](WalkEntry&& entry) {
      // An error entry fails the test, but its path is still recorded, so the map comparison shows
      // where the error arose.
      EXPECT_FALSE(entry.error) << walk_error_text(entry);
      // Keys are relative to the scratch directory, not to `start`, so walking "w" yields "w",
      // "w/a.go" and so on.
      out[entry.path.lexically_relative(dir_).string()] = entry.type;
    });
    return out;
  }
  std::vector<std::string> names(const std::string& start, WalkOptions options = {}) {
    std::vector<std::string> out;
    for (const auto& [path, type] : walk(start, options)) out.push_back(path);
    return out;
  }

  fs::path dir_;
  ScopedEnv home_;
  ScopedEnv xdg_;
};

using Names = std::vector<std::string>;

// Entries whose name starts with "." are left out, and depth counts from 0 at the walked path:
// "w/sub/b.go" sits at depth 2. Neither ".hidden.go" nor ".cache" and its contents show up.
TEST_F(WalkerTest, ProducesRootThenVisibleEntriesWithDepths) {
  file("w/a.go");
  file("w/sub/b.go");
  file("w/.hidden.go");
  file("w/.cache/c.go");
  std::map<std::string, std::size_t> depths;
  walk_directory(dir_ / "w", {}, [&](WalkEntry&& entry) {
    depths[entry.path.lexically_relative(dir_).string()] = entry.depth;
  });
  EXPECT_EQ(depths, (std::map<std::string, std::size_t>{
                        {"w", 0}, {"w/a.go", 1}, {"w/sub", 1}, {"w/sub/b.go", 2}}));
  EXPECT_EQ(walk("w").at("w/sub"), Type::Directory);
  EXPECT_EQ(walk("w").at("w/a.go"), Type::File);

  // The walked path itself is produced even when hidden; a file as root is just itself.
  EXPECT_EQ(names("w/.cache"), (Names{"w/.cache", "w/.cache/c.go"}));
  EXPECT_EQ(names("w/a.go"), (Names{"w/a.go"}));
}

// `{n}` is the maximum depth: 0 yields only the root, 1 adds "w/a", and "w/a/b/c.go" at depth 3 is
// not reached even with 2.
TEST_F(WalkerTest, MaximumDepth) {
  file("w/a/b/c.go");
  EXPECT_EQ(names("w", {0}), (Names{"w"}));
  EXPECT_EQ(names("w", {1}), (Names{"w", "w/a"}));
  EXPECT_EQ(names("w", {2}), (Names{"w", "w/a", "w/a/b"}));
}

TEST_F(WalkerTest, GitignoreRulesInsideRepository) {
  mkdir("r/.git");
  file("r/.gitignore",
       "# comment\n"
       "*.log\n"
       "!keep.log\n"
       "/top.go\n"
       "build/\n"
       "docs/*.md\n"
       "**/gen/**\n"
       "a/**/z.go\n"
       "\\#hash.go\n"
       "\\!bang.go\n"
       "space.go\\ \n"
       "trail.go   \n"
       "out\n"
       "!out/keep.go\n");
  for (const char* f :
       {"x.log", "keep.log", "sub/y.log", "top.go", "sub/top.go", "build/a.go", "sub/build/b.go",
        "docs/a.md", "docs/deep/b.md", "m/gen/x/c.go", "a/z.go", "a/q/r/z.go", "#hash.go",
        "!bang.go", "space.go ", "trail.go", "out/keep.go", "plain.go"}) {
    file(std::string("r/") + f);
  }
  file("r/notadir/build");  // "build/" matches directories only
  EXPECT_EQ(names("r"), (Names{"r", "r/a", "r/a/q", "r/a/q/r", "r/docs", "r/docs/deep",
                               "r/docs/deep/b.md", "r/keep.log", "r/m", "r/m/gen", "r/notadir",
                               "r/notadir/build", "r/plain.go", "r/sub", "r/sub/top.go"}));
}

// "a.gen.go" is ignored by the root ".gitignore", but the deeper "!*.gen.go" keeps "sub/b.gen.go".
// "local.go" is ignored by ".gitignore" yet kept, because the ".ignore" negation outranks it.
// "sub/extra.go" is ignored by the deeper ".ignore".
TEST_F(WalkerTest, DeeperFilesAndIgnoreFilesWin) {
  mkdir("r/.git");
  file("r/.gitignore", "*.gen.go\nlocal.go\n");
  file("r/sub/.gitignore", "!*.gen.go\n");
  file("r/.ignore", "!local.go\n");
  file("r/sub/.ignore", "extra.go\n");
  for (const char* f : {"a.gen.go", "local.go", "sub/b.gen.go", "sub/extra.go"}) {
    file(std::string("r/") + f);
  }
  EXPECT_EQ(names("r"), (Names{"r", "r/local.go", "r/sub", "r/sub/b.gen.go"}));
}

// Without ".git" or ".jj", "plain/.gitignore" has no effect, so "a.go" stays while ".ignore" still
// drops "b.py".
TEST_F(WalkerTest, GitignoreCountsOnlyInsideRepositories) {
  file("plain/.gitignore", "*.go\n");
  file("plain/.ignore", "*.py\n");
  file("plain/a.go");
  file("plain/b.py");
  EXPECT_EQ(names("plain"), (Names{"plain", "plain/a.go"}));

  // A ".jj" entry marks a repository too, and a ".gitignore" above the repository is unused.
  file("outer/.gitignore", "*.py\n");
  mkdir("outer/repo/.jj");
  file("outer/repo/.gitignore", "*.go\n");
  file("outer/repo/a.go");
  file("outer/repo/b.py");
  EXPECT_EQ(names("outer/repo"), (Names{"outer/repo", "outer/repo/b.py"}));
}

// Rules from directories above the walked path still apply. The exclude file drops "y.tmp", the
// root ".gitignore" drops "skip.go", "x.log" and the anchored "src/gen", and "src/.ignore" drops
// "deep/only-here.go" even when the walk starts at "r/src/deep".
TEST_F(WalkerTest, IgnoreFilesAboveTheWalkedPath) {
  mkdir("r/.git/info");
  file("r/.git/info/exclude", "*.tmp\n");
  file("r/.gitignore", "/src/gen/\nsrc/skip.go\n*.log\n");
  file("r/src/.ignore", "only-here.go\n");
  for (const char* f : {"a.go", "skip.go", "x.log", "y.tmp", "gen/g.go", "deep/only-here.go"}) {
    file(std::string("r/src/") + f);
  }
  EXPECT_EQ(names("r/src/deep"), (Names{"r/src/deep"}));
  EXPECT_EQ(names("r/src"), (Names{"r/src", "r/src/a.go", "r/src/deep"}));
}

TEST_F(WalkerTest, GlobalExcludes) {
  mkdir("r/.git");
  file("r/a.go");
  file("r/b.py");
  file("r/c.ts");
  file("r/d.rs");
  file("plain/a.go");

  // Default location under ~/.config; applies inside repositories only.
  file("home/.config/git/ignore", "*.go\n");
  EXPECT_EQ(names("r"), (Names{"r", "r/b.py", "r/c.ts", "r/d.rs"}));
  // The same ignore file leaves "plain/a.go" listed, because "plain" is not a repository.
  EXPECT_EQ(names("plain"), (Names{"plain", "plain/a.go"}));

  // $XDG_CONFIG_HOME replaces ~/.config.
  file("xdg/git/ignore", "*.py\n");
  {
    // This nested object overrides the fixture's unset XDG_CONFIG_HOME for the block only and puts
    // it back on exit.
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir_ / "xdg").string());
    EXPECT_EQ(names("r"), (Names{"r", "r/a.go", "r/c.ts", "r/d.rs"}));

    // core.excludesFile in the XDG git config, then in ~/.gitconfig, which wins.
    file("xdg/git/config", "[core]\n\texcludesFile = " + (dir_ / "ts.ignore").string() + "\n");
    file("ts.ignore", "*.ts\n");
    EXPECT_EQ(names("r"), (Names{"r", "r/a.go", "r/b.py", "r/d.rs"}));

    // The key is matched case-insensitively, the value is unquoted, the trailing "# c" is dropped,
    // and "~/" resolves to HOME (`dir_/home`). This setting replaces the XDG one, so "c.ts"
    // returns and "d.rs" goes.
    file("home/.gitconfig", "[user]\n name = x\n[core]\n  excludesfile = \"~/rs.ignore\"  # c\n");
    file("home/rs.ignore", "*.rs\n");
    EXPECT_EQ(names("r"), (Names{"r", "r/a.go", "r/b.py", "r/c.ts"}));

    // A file that ~/.gitconfig includes, relative to it, can set it too.
    file("home/.gitconfig", "[include]\n  path = conf/extra\n");
    file("home/conf/extra", "[core]\n  excludesFile = ~/rs.ignore\n");
    EXPECT_EQ(names("r"), (Names{"r", "r/a.go", "r/b.py", "r/c.ts"}));
  }
}

// Where git reads ignore rules in less common layouts, the walk reads them too.
TEST_F(WalkerTest, IgnoreFilesAsGitReadsThem) {
  // A byte-order mark does not hide the first pattern.
  mkdir("bom/.git");
  file("bom/.gitignore",
       "\xEF\xBB\xBF"
       "a.go\n");
  file("bom/a.go");
  file("bom/b.go");
  EXPECT_EQ(names("bom"), (Names{"bom", "bom/b.go"}));

  // A linked worktree's ".git" file leads to the exclude file of the main repository.
  file("main/.git/info/exclude", "excl.go\n");
  mkdir("main/.git/worktrees/wt");
  file("main/.git/worktrees/wt/commondir", "../..\n");
  // The ".git" entry is a file naming the worktree's git directory, whose "commondir" of "../.."
  // leads back to "main/.git", and that directory's "info/exclude" drops "excl.go".
  file("wt/.git", "gitdir: " + (dir_ / "main/.git/worktrees/wt").string() + "\n");
  file("wt/excl.go");
  file("wt/ok.go");
  EXPECT_EQ(names("wt"), (Names{"wt", "wt/ok.go"}));

  // A ".gitignore" that is a symbolic link is not followed.
  mkdir("linked/.git");
  file("rules", "a.go\n");
  // The rules file is reachable only through the link, so "a.go" staying listed shows the link was
  // not read.
  fs::create_symlink(dir_ / "rules", dir_ / "linked/.gitignore");
  file("linked/a.go");
  EXPECT_EQ(names("linked"), (Names{"linked", "linked/a.go"}));

  // An empty core.excludesFile switches the global excludes off.
  file("home/.config/git/ignore", "*.go\n");
  // No ".gitconfig" exists yet in this test, so the default global ignore file applies and drops
  // "a.go".
  EXPECT_EQ(names("linked"), (Names{"linked"}));
  // An empty value disables the global excludes completely, including the default file, so "a.go"
  // returns.
  file("home/.gitconfig", "[core]\n\texcludesFile =\n");
  EXPECT_EQ(names("linked"), (Names{"linked", "linked/a.go"}));
}

// The "loop" link would lead back to "w", and "link.go" points at a file; both are reported with
// the Symlink type and never entered, so the walk stays finite.
TEST_F(WalkerTest, SymlinksAreReportedNotFollowed) {
  file("w/real/a.go");
  fs::create_directory_symlink(dir_ / "w", dir_ / "w/real/loop");
  fs::create_symlink(dir_ / "w/real/a.go", dir_ / "w/link.go");
  fs::create_directory_symlink(dir_ / "w/real", dir_ / "alias");
  EXPECT_EQ(walk("w"), (std::map<std::string, Type>{{"w", Type::Directory},
                                                    {"w/link.go", Type::Symlink},
                                                    {"w/real", Type::Directory},
                                                    {"w/real/a.go", Type::File},
                                                    {"w/real/loop", Type::Symlink}}));
  // A link given as the walked path is followed.
  EXPECT_EQ(walk("alias"), (std::map<std::string, Type>{{"alias", Type::Directory},
                                                        {"alias/a.go", Type::File},
                                                        {"alias/loop", Type::Symlink}}));
}

// A missing root yields exactly one entry, which carries the error and the path that was asked
// for.
TEST_F(WalkerTest, ErrorsAreEntriesAndTheWalkGoesOn) {
  std::vector<WalkEntry> entries;
  const fs::path missing = dir_ / "missing";
  walk_directory(missing, {}, [&](WalkEntry&& entry) { entries.push_back(std::move(entry)); });
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, missing);
  EXPECT_EQ(walk_error_text(entries[0]),
            missing.string() + ": No such file or directory (os error 2)");

  // The superuser can read a directory without permissions, so the locked-directory part cannot
  // fail for it.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  file("w/locked/a.go");
  file("w/b.go");
  // With no permissions, "w/locked" is still produced as an entry, reading it yields a separate
  // error entry, and "w/b.go" is walked anyway.
  fs::permissions(dir_ / "w/locked", fs::perms::none);
  std::vector<std::string> seen;
  walk_directory(dir_ / "w", {}, [&](WalkEntry&& entry) {
    seen.push_back(entry.error ? walk_error_text(entry)
                               : entry.path.lexically_relative(dir_).string());
  });
  // Permissions are restored before the assertions, so a failing expectation does not leave an
  // undeletable tree.
  fs::permissions(dir_ / "w/locked", fs::perms::owner_all);
  // Sorting makes the check independent of callback order; the error text starts with the absolute
  // scratch path, so it sorts first.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Names{(dir_ / "w/locked").string() + ": Permission denied (os error 13)", "w",
                         "w/b.go", "w/locked"}));
}

// Each case parses `rules` and asks about one path, where nullopt means no rule matched and false
// means a "!" rule matched last.
TEST(IgnoreRulesTest, PatternSemantics) {
  struct Case {
    const char* rules;
    const char* relative;
    bool is_dir;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"foo", "a/b/foo", false, true},         // no slash: the name at any depth
      {"foo/", "a/foo", false, std::nullopt},  // directories only
      {"foo/", "a/foo", true, true},
      {"/foo", "a/foo", false, std::nullopt},     // leading slash anchors
      {"a/foo", "x/a/foo", false, std::nullopt},  // inner slash anchors too
      {"**/foo", "x/y/foo", false, true},
      {"foo/**", "foo/x/y", false, true},
      {"foo/**", "foo", true, std::nullopt},
      {"a/**/b", "a/b", false, true},
      {"*.go\n!main.go", "main.go", false, false},  // the later rule wins
      {"!main.go\n*.go", "main.go", false, true},
      {"[^a].go", "b.go", false, true},
      {"[ab", "[ab", false, std::nullopt},  // a broken pattern is skipped
      {"  \n\r\n#x\n", "#x", false, std::nullopt},
      {"x.go\r\n", "x.go", false, true},
  };
  for (const Case& c : cases) {
    const auto rules = walker::IgnoreRules::parse(c.rules);
    const std::string_view relative = c.relative;
    // The name is the text after the last "/"; for "foo", `rfind` gives npos, and npos + 1 wraps
    // to 0, so the whole string is the name.
    const std::string_view name = relative.substr(relative.rfind('/') + 1);
    EXPECT_EQ(rules.match(relative, name, c.is_dir), c.expected) << c.rules << " vs " << relative;
  }
}

// Section names compare case-insensitively, a subsection such as [core "sub"] does not count, and
// a key outside any section is skipped. Quotes keep ";" in the value, and the last assignment
// wins.
TEST(GitConfigTest, ExcludesFileSetting) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"[core]\n\texcludesFile = ~/.gitignore_global\n", "~/.gitignore_global"},
      {"[Core]\nEXCLUDESFILE=a b # note\n", "a b"},
      {"[core]\nexcludesfile = \"x;y\" ; note\n", "x;y"},
      {"[core]\nexcludesfile = a\nexcludesfile = b\n", "b"},
      {"[core \"sub\"]\nexcludesfile = a\n", std::nullopt},
      {"[user]\nexcludesfile = a\n", std::nullopt},
      {"excludesfile = a\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(walker::excludes_file_setting(text), expected) << text;
  }

  // An included file's value counts where its include line stands.
  const auto included = [](const std::string& path) -> std::optional<std::string> {
    if (path == "~/inc") return "from-include";
    return std::nullopt;
  };
  EXPECT_EQ(walker::excludes_file_setting("[include]\npath = ~/inc\n", included), "from-include");
  // A core setting after the include line overrides the included value, while an include after a
  // core setting overrides it (next case).
  EXPECT_EQ(walker::excludes_file_setting("[include]\npath = ~/inc\n[core]\nexcludesfile = a\n",
                                          included),
            "a");
  EXPECT_EQ(walker::excludes_file_setting("[core]\nexcludesfile = a\n[include]\npath = ~/inc\n",
                                          included),
            "from-include");
  // An include whose file yields nothing leaves the result empty rather than failing.
  EXPECT_EQ(walker::excludes_file_setting("[include]\npath = ~/other\n", included), std::nullopt);
}

}  // namespace
}  // namespace marlox
