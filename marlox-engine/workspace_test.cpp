/*
 * Tests discovery of the workspace: each test builds a tree of marlox-lint.toml, baseline and
 * ignore files in a scratch directory, calls discover from some start path, and checks the chosen
 * root, the domains with their settings, the warnings or the error. The remaining tests use the
 * built workspace to check how paths map to domains, which paths are excluded, and which
 * undeclared config files draw warnings. The fixture points HOME into the scratch directory for
 * its lifetime. Its helpers turn an unexpected success or failure into a non-fatal test failure so
 * the rest of a test still runs.
 */
#include "marlox-engine/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "marlox-base/scratch_testing.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// Language ids passed to every discover call; SettingsPrecedence expects the root's thresholds map
// to hold exactly one entry per id here, so changing this list changes that expectation.
const std::vector<std::string_view> kIds = {"php", "typescript", "vue", "go", "java", "python"};

// Each test gets a fresh fixture, so every test starts from an empty scratch directory and its own
// HOME.
class WorkspaceTest : public ::testing::Test {
 protected:
  // HOME is pointed at a home subdirectory that is never created, so no user-level git settings
  // are found during the directory walks.
  WorkspaceTest() {
    dir_ = testing::scratch_directory("marlox-workspace");
    // Keep the user's global git excludes out of the walks.
    if (const char* home = std::getenv("HOME")) old_home_ = home;
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  // Restores HOME exactly as it was, unsetting it if it had no value, before the scratch tree is
  // deleted.
  ~WorkspaceTest() override {
    old_home_ ? ::setenv("HOME", old_home_->c_str(), 1) : ::unsetenv("HOME");
    fs::remove_all(dir_);
  }

  // Creates any missing parent directories and overwrites an existing file, which lets a test
  // rewrite one config between discover calls; binary mode keeps bytes such as "\xff" unchanged on
  // disk.
  void file(const std::string& relative, std::string_view text = "") {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Creates a directory and its parents with no config in it, for domains matched only by glob or
  // for start paths.
  void mkdir(const std::string& relative) { fs::create_directories(dir_ / relative); }

  // On error this records a failure and returns an empty Workspace, so tests that index domains
  // guard with ASSERT on the names or size first.
  Workspace discovered(const std::string& start) {
    auto result = discover(dir_ / start, kIds);
    if (!result) {
      ADD_FAILURE() << result.error().text();
      return Workspace{};
    }
    return std::move(result).value();
  }
  // The inverse of discovered: returns the error, or records a failure and a default Error when
  // discovery unexpectedly succeeds.
  Error failure(const std::string& start) {
    auto result = discover(dir_ / start, kIds);
    if (!result) return result.error();
    ADD_FAILURE() << "discovery succeeded from " << start;
    return Error{};
  }
  // Domain names in the order the workspace stores them, which is also the index order used by
  // domain_for.
  std::vector<std::string> domain_names(const Workspace& workspace) {
    std::vector<std::string> names;
    for (const Domain& domain : workspace.domains) names.push_back(domain.name);
    return names;
  }

  // Scratch root; all test paths and expected paths are built relative to it.
  fs::path dir_;
  // Empty when HOME was unset at construction, which tells the destructor to unset it again.
  std::optional<std::string> old_home_;
};

using Names = std::vector<std::string>;

// The outermost config that declares domains becomes the root even though a nearer config lies
// between it and the start directory.
TEST_F(WorkspaceTest, OutermostFileWithDomainsWins) {
  file("repo/marlox-lint.toml", "domains = [\"app\"]\nthreshold = 9\n");
  file("repo/app/marlox-lint.toml", "threshold = 30\n");
  mkdir("repo/app/src");
  const Workspace workspace = discovered("repo/app/src");
  EXPECT_EQ(workspace.root, dir_ / "repo");
  // The root domain is always first under the name "root", followed by the declared domains.
  ASSERT_EQ(domain_names(workspace), (Names{"root", "app"}));
  EXPECT_EQ(workspace.domains[1].root, dir_ / "repo/app");
  EXPECT_EQ(workspace.domains[1].threshold, 30u);  // the file was read as a domain file
  // The root keeps its own threshold of 9 while app's file supplies 30 for app.
  EXPECT_EQ(workspace.domains[0].threshold, 9u);
  EXPECT_TRUE(workspace.warnings.empty());
}

// When no config declares domains, the nearest config above the start wins and the outer one
// (threshold 9) is not used.
TEST_F(WorkspaceTest, NearestFileWithoutDomains) {
  file("repo/marlox-lint.toml", "threshold = 9\n");
  file("repo/app/marlox-lint.toml", "threshold = 30\n");
  mkdir("repo/app/src");
  const Workspace workspace = discovered("repo/app/src");
  // The root moves down to repo/app, the directory of that nearest file.
  EXPECT_EQ(workspace.root, dir_ / "repo/app");
  ASSERT_EQ(domain_names(workspace), (Names{"root"}));
  EXPECT_EQ(workspace.domains[0].threshold, 30u);
}

// A config that fails to parse anywhere above the start aborts discovery even though a valid
// config sits nearer.
TEST_F(WorkspaceTest, BrokenFilesAnywhereOnTheWayUpFail) {
  file("marlox-lint.toml", "threshold = \n");
  file("repo/marlox-lint.toml", "threshold = 9\n");
  EXPECT_EQ(failure("repo").kind, ErrorKind::Toml);
  // The error path names the outer broken file, not the valid repo config.
  EXPECT_EQ(failure("repo").path, (dir_ / "marlox-lint.toml").string());

  // An unknown key is an error, with a spelling suggestion appended to the message.
  file("marlox-lint.toml", "thresold = 1\n");
  EXPECT_EQ(failure("repo").text(), (dir_ / "marlox-lint.toml").string() +
                                        ": unknown key `thresold`; did you mean `threshold`?");
}

// A start path may be a file, even one that is not TOML, or a path that does not exist; in each
// case the config in repo is found.
TEST_F(WorkspaceTest, StartPathThatIsAFileOrMissing) {
  file("repo/marlox-lint.toml", "threshold = 9\n");
  file("repo/custom.toml", "this is not toml\n");
  EXPECT_EQ(discovered("repo/custom.toml").root, dir_ / "repo");
  EXPECT_EQ(discovered("repo/marlox-lint.toml").domains[0].threshold, 9u);
  EXPECT_EQ(discovered("repo/not/there").root, dir_ / "repo");
  // A trailing slash on the start path yields the same root.
  EXPECT_EQ(discovered("repo/").root, dir_ / "repo");
}

// With no config at all, a baseline file found above the start decides the root, and the single
// root domain gets default settings.
TEST_F(WorkspaceTest, WithoutConfigurationTheBaselineOrStartIsTheRoot) {
  file("repo/.marlox-lint-baseline.json", "{}");
  mkdir("repo/src/deep");
  const Workspace workspace = discovered("repo/src/deep");
  EXPECT_EQ(workspace.root, dir_ / "repo");
  ASSERT_EQ(workspace.domains.size(), 1u);
  const Domain& domain = workspace.domains[0];
  EXPECT_EQ(domain.name, "root");
  EXPECT_EQ(domain.baseline, dir_ / "repo/.marlox-lint-baseline.json");
  EXPECT_TRUE(domain.thresholds.empty());
  // 15 is the default threshold, and threshold_for falls back to it for a language with no entry
  // in the empty thresholds map.
  EXPECT_EQ(domain.threshold, 15u);
  EXPECT_EQ(domain.threshold_for("go"), 15u);
  EXPECT_TRUE(domain.toplevel);
  EXPECT_FALSE(domain.strict_baseline);

  // With neither config nor baseline above, the start directory itself becomes the root.
  mkdir("other/x");
  EXPECT_EQ(discovered("other/x").root, dir_ / "other/x");
}

// Checks how root settings, per-language sections and domain files combine: svc/a has its own file
// and svc/b has none.
TEST_F(WorkspaceTest, SettingsPrecedence) {
  file("w/marlox-lint.toml",
       "domains = [\"svc/*\"]\nthreshold = 10\nstrict-baseline = true\nbaseline = \"b.json\"\n"
       "[go]\nthreshold = 25\n[java]\nthreshold = 30\n");
  file("w/svc/a/marlox-lint.toml",
       "threshold = 12\ntoplevel = false\nname = \"alpha\"\n[java]\nthreshold = 31\n");
  mkdir("w/svc/b");
  const Workspace workspace = discovered("w");
  // A domain's name key replaces its relative path as its name, and svc/b counts as a domain
  // through the glob alone.
  ASSERT_EQ(domain_names(workspace), (Names{"root", "alpha", "svc/b"}));
  const Domain& root = workspace.domains[0];
  const Domain& a = workspace.domains[1];
  const Domain& b = workspace.domains[2];

  // The root threshold of 10 fills every language id, and the [go] and [java] sections override
  // just those two entries.
  EXPECT_EQ(
      root.thresholds,
      (std::map<std::string, std::uint32_t>{
          {"php", 10}, {"typescript", 10}, {"vue", 10}, {"go", 25}, {"java", 30}, {"python", 10}}));
  // The domain's own threshold goes before the root's language threshold.
  EXPECT_EQ(a.threshold_for("go"), 12u);
  // The domain's own [java] section (31) beats both its threshold (12) and the root's [java] (30).
  EXPECT_EQ(a.threshold_for("java"), 31u);
  // php has no section anywhere, so the domain threshold 12 applies.
  EXPECT_EQ(a.threshold_for("php"), 12u);
  EXPECT_EQ(a.threshold, 12u);
  // With no domain file, svc/b takes the root's [go] value 25 and the root threshold 10.
  EXPECT_EQ(b.threshold_for("go"), 25u);
  EXPECT_EQ(b.threshold, 10u);

  // toplevel comes from the domain's own file, while strict-baseline set only at the root reaches
  // both domains.
  EXPECT_FALSE(a.toplevel);
  EXPECT_TRUE(b.toplevel);
  EXPECT_TRUE(a.strict_baseline && b.strict_baseline);
  // Only the domain's own "baseline" counts; the root's serves the root domain.
  EXPECT_EQ(root.baseline, dir_ / "w/b.json");
  // A domain without its own baseline key gets the default file name inside its own directory.
  EXPECT_EQ(b.baseline, dir_ / "w/svc/b/.marlox-lint-baseline.json");
}

// A relative baseline is joined to the domain directory without normalizing, so the ".." stays in
// the path, while an absolute one is kept unchanged.
TEST_F(WorkspaceTest, DomainBaselineRelativeOrAbsolute) {
  file("w/marlox-lint.toml", "domains = [\"a\", \"b\"]\n");
  file("w/a/marlox-lint.toml", "baseline = \"../shared/a.json\"\n");
  file("w/b/marlox-lint.toml", "baseline = \"/abs/b.json\"\n");
  const Workspace workspace = discovered("w");
  ASSERT_EQ(workspace.domains.size(), 3u);
  EXPECT_EQ(workspace.domains[1].baseline, dir_ / "w/a/../shared/a.json");
  EXPECT_EQ(workspace.domains[2].baseline, fs::path("/abs/b.json"));
}

// The walk shows which directories the domain globs reach and which it skips.
TEST_F(WorkspaceTest, DomainWalk) {
  file("w/marlox-lint.toml", "domains = [\"services/*\", \"**/svc\", \"lib\"]\n");
  for (const char* d : {"services/api", "services/web", "services/api/deep", "x/y/z/svc", "svc",
                        "lib", "services/.hidden", "vendor/svc"}) {
    mkdir(std::string("w/") + d);
  }
  mkdir("w/.git");
  file("w/.gitignore", "vendor/\n");
  fs::create_directory_symlink(dir_ / "w/lib", dir_ / "w/services/link");
  const Workspace workspace = discovered("w");
  // The expected domains after root are in path order, not in the order of the patterns.
  EXPECT_EQ(domain_names(workspace),
            (Names{"root", "lib", "services/api", "services/web", "svc", "x/y/z/svc"}));
}

// Unknown language sections and a domains key in a domain file are warnings, not errors; the root
// file's warnings come before the domain file's.
TEST_F(WorkspaceTest, DomainFileWarnings) {
  file("w/marlox-lint.toml", "domains = [\"a\"]\n[pyhton]\nthreshold = 1\n");
  file("w/a/marlox-lint.toml", "domains = [\"x\"]\n[javascript]\n");
  const Workspace workspace = discovered("w");
  EXPECT_EQ(workspace.warnings,
            (Names{(dir_ / "w/marlox-lint.toml").string() +
                       ": unknown language section `[pyhton]`, ignoring; did you mean `[python]`?",
                   (dir_ / "w/a/marlox-lint.toml").string() +
                       ": unknown language section `[javascript]`, ignoring",
                   (dir_ / "w/a/marlox-lint.toml").string() +
                       ": `domains` is only read from the root config, ignoring"}));
}

// Name clashes, bad globs, a rejected exclude pattern and invalid UTF-8 are errors.
TEST_F(WorkspaceTest, Errors) {
  file("names/marlox-lint.toml", "domains = [\"a\", \"b\", \"c\"]\n");
  file("names/a/marlox-lint.toml", "name = \"api\"\n");
  file("names/b/marlox-lint.toml", "name = \"api\"\n");
  file("names/c/marlox-lint.toml", "name = \"root\"\n");
  // The clash is reported at the later file b, naming the domain a that first took the name.
  const Error clash = failure("names");
  EXPECT_EQ(clash.kind, ErrorKind::Config);
  EXPECT_EQ(clash.text(), (dir_ / "names/b/marlox-lint.toml").string() +
                              ": the domain name `api` is also the name of `a`");

  // Emptying b removes the api clash so the next check reaches c, whose name collides with the
  // reserved root name.
  file("names/b/marlox-lint.toml", "");
  EXPECT_EQ(failure("names").text(), (dir_ / "names/c/marlox-lint.toml").string() +
                                         ": the domain name `root` is also the name of the "
                                         "workspace root");

  // The glob library's own parse message is carried inside the error text.
  file("globs/marlox-lint.toml", "domains = [\"[z-a]\"]\n");
  EXPECT_EQ(failure("globs").text(),
            "invalid glob `[z-a]`: error parsing glob '[z-a]': invalid range; 'z' > 'a'");
  // An exclude pattern starting with "!" is rejected as a config error, in the root file here and
  // through a broken pattern in a domain file below.
  file("globs/marlox-lint.toml", "exclude = [\"!x\"]\n");
  EXPECT_EQ(failure("globs").kind, ErrorKind::Config);
  file("globs/marlox-lint.toml", "domains = [\"d\"]\n");
  file("globs/d/marlox-lint.toml", "exclude = [\"a{\"]\n");
  EXPECT_EQ(failure("globs").kind, ErrorKind::Config);
  // The non-UTF-8 byte is written raw by the file helper, and the error keeps the decoder's
  // message.
  file("globs/d/marlox-lint.toml", "name = \"\xff\"\n");
  EXPECT_EQ(failure("globs").message, "stream did not contain valid UTF-8");
}

// Nested domains a and a/b, a root exclude and a domain-level exclude for a.
TEST_F(WorkspaceTest, DomainsAndExcludes) {
  file("w/marlox-lint.toml", "domains = [\"a\", \"a/b\"]\nexclude = [\"**/generated/**\"]\n");
  file("w/a/marlox-lint.toml", "exclude = [\"tests/**\"]\n");
  mkdir("w/a/b");
  const Workspace workspace = discovered("w");
  ASSERT_EQ(domain_names(workspace), (Names{"root", "a", "a/b"}));
  const fs::path w = dir_ / "w";
  // domain_for returns the index of the deepest domain containing the path: 2 is a/b, 1 is a, 0 is
  // the root.
  EXPECT_EQ(workspace.domain_for(w / "a/b/x.go"), 2u);
  EXPECT_EQ(workspace.domain_for(w / "a/y.go"), 1u);
  // ab/ is not inside a despite the shared prefix, and a path outside the workspace falls back to
  // the root domain.
  EXPECT_EQ(workspace.domain_for(w / "ab/y.go"), 0u);
  EXPECT_EQ(workspace.domain_for("/elsewhere/y.go"), 0u);

  // The root's exclude applies at any depth, including inside nested domains.
  EXPECT_TRUE(workspace.is_excluded(w / "generated/x.go"));
  EXPECT_TRUE(workspace.is_excluded(w / "a/b/generated/x.go"));
  // a's exclude is relative to the a directory, so it catches a/tests but not the root-level tests
  // directory.
  EXPECT_TRUE(workspace.is_excluded(w / "a/tests/x.go"));
  EXPECT_FALSE(workspace.is_excluded(w / "a/b/tests/x.go"));  // domain a/b has no excludes
  EXPECT_FALSE(workspace.is_excluded(w / "tests/x.go"));
  EXPECT_FALSE(workspace.is_excluded(w / "a/x.go"));
}

// Config files that are not declared domains draw warnings for the paths a run is given; a
// declared domain's file does not.
TEST_F(WorkspaceTest, UndeclaredConfigWarnings) {
  file("w/marlox-lint.toml", "domains = [\"api\"]\n");
  file("w/api/marlox-lint.toml", "");
  file("w/tools/marlox-lint.toml", "");
  file("w/tools/deep/marlox-lint.toml", "");
  file("w/tools/.hidden/marlox-lint.toml", "");
  file("outside/marlox-lint.toml", "");
  const Workspace workspace = discovered("w");
  const auto warning = [&](const std::string& dir) {
    return (dir_ / dir / "marlox-lint.toml").string() +
           ": not a declared domain, ignoring (add it to `domains` in the root config)";
  };
  // For a file path, each undeclared config in the directories above it up to the workspace root
  // is reported, nearest last.
  EXPECT_EQ(workspace.undeclared_config_warnings({dir_ / "w/tools/deep/x.go"}),
            (Names{warning("w/tools"), warning("w/tools/deep")}));
  // Giving directories reports undeclared configs below them, each once even though w and w/tools
  // overlap, skipping the hidden directory.
  EXPECT_EQ(workspace.undeclared_config_warnings({dir_ / "w", dir_ / "w/tools"}),
            (Names{warning("w/tools"), warning("w/tools/deep")}));
  EXPECT_EQ(workspace.undeclared_config_warnings({dir_ / "w/api"}), Names{});
  // A config in a directory outside the workspace is reported too.
  EXPECT_EQ(workspace.undeclared_config_warnings({dir_ / "outside"}), Names{warning("outside")});
}

}  // namespace
}  // namespace marlox
