#include "marlox-engine/git_churn.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "marlox-base/scratch_testing.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

using Counts = std::map<std::string, std::uint32_t>;

// The log of `git log -z --name-only --format=%x01%ct`: each commit's header is "\x01" and
// its time, ended by a NUL, then "\n" and its file names, each ended by a NUL.
std::string commit(std::int64_t time, std::initializer_list<std::string_view> names) {
  std::string text = "\x01" + std::to_string(time) + std::string(1, '\0') + "\n";
  for (std::string_view name : names) text += std::string(name) + std::string(1, '\0');
  return text;
}

TEST(GitChurn, CountsCommitsPerFileInsideTheWindow) {
  struct Case {
    std::string log;
    Counts expected;
  };
  const Case cases[] = {
      {"", {}},
      {commit(200, {"a.go", "dir/b.go"}) + commit(150, {"a.go"}), {{"a.go", 2}, {"dir/b.go", 1}}},
      // Older than the window: not counted, whatever comes after it.
      {commit(200, {"a.go"}) + commit(99, {"a.go", "old.go"}), {{"a.go", 1}}},
      {commit(100, {"at the edge.go"}), {{"at the edge.go", 1}}},
      // Names are raw bytes: spaces, non-ASCII, a leading dash.
      {commit(300, {"d/\xC3\xBC.go", "-rf.go"}), {{"-rf.go", 1}, {"d/\xC3\xBC.go", 1}}},
      // A header that is not a number stops counting until the next good one.
      {commit(300, {"a.go"}) + "\x01x" + std::string(1, '\0') + "\nb.go" + std::string(1, '\0') +
           commit(300, {"c.go"}),
       {{"a.go", 1}, {"c.go", 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(count_commits(c.log, 100), c.expected) << c.log;
}

TEST(GitChurn, UtcDay) {
  EXPECT_EQ(utc_day(0), "1970-01-01");
  EXPECT_EQ(utc_day(1797201020), "2026-12-13");
}

// A scratch repository whose commits carry chosen dates.
class Repository {
 public:
  Repository() : root_(testing::scratch_directory("marlox-churn")) {}
  ~Repository() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

  bool git(const std::string& arguments, const std::string& date = "2026-01-01T00:00:00Z") const {
    const std::string command =
        "cd '" + root_.string() + "' && GIT_AUTHOR_DATE=" + date + " GIT_COMMITTER_DATE=" + date +
        " git -c user.name=t -c user.email=t@example.com " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  void change(const fs::path& relative, std::string_view date) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::app) << date << "\n";
    ASSERT_TRUE(git("add -A"));
    ASSERT_TRUE(git("commit -q -m change", std::string(date)));
  }

 private:
  fs::path root_;
};

bool have_git() {
  return std::system("git --version >/dev/null 2>&1") == 0;
}

TEST(GitChurn, ReadsTheYearBeforeTheNewestCommit) {
  if (!have_git()) GTEST_SKIP() << "git is not installed";
  Repository repo;
  ASSERT_TRUE(repo.git("init -q"));
  repo.change("src/old.go", "2020-05-01T00:00:00Z");
  repo.change("src/a.go", "2025-03-01T00:00:00Z");
  repo.change("src/a.go", "2025-09-01T00:00:00Z");
  repo.change("src/-x y.go", "2025-10-01T00:00:00Z");
  repo.change("other/c.go", "2025-10-02T00:00:00Z");

  // From a subdirectory: only the files below it, with paths under it.
  const std::optional<Churn> churn = read_churn(repo.root() / "src");
  ASSERT_TRUE(churn);
  EXPECT_EQ(utc_day(churn->newest), "2025-10-02");
  EXPECT_EQ(utc_day(churn->since), "2024-10-02");
  const std::map<fs::path, std::uint32_t> expected = {{repo.root() / "src/a.go", 2},
                                                      {repo.root() / "src/-x y.go", 1}};
  EXPECT_EQ(churn->commits, expected);
}

TEST(GitChurn, NothingOutsideARepositoryOrWithoutCommits) {
  if (!have_git()) GTEST_SKIP() << "git is not installed";
  Repository repo;
  EXPECT_FALSE(read_churn(repo.root()));
  ASSERT_TRUE(repo.git("init -q"));
  EXPECT_FALSE(read_churn(repo.root()));
  EXPECT_FALSE(read_churn(repo.root() / "missing"));
}

}  // namespace
}  // namespace marlox
