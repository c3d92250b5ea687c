// Judging what a change did: --new-from-rev against commits of real repositories made here,
// --staged on the index, and the Markdown summary.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "marlox-lint/e2e/harness.h"

namespace marlox::e2e {
namespace {

// A git repository in a scratch directory, driven with git itself.
class Repository {
 public:
  Repository() {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.email", "test@example.com"});
    git({"config", "user.name", "Test"});
    git({"config", "commit.gpgsign", "false"});
  }

  const fs::path& root() const { return dir_.root(); }
  void write(const fs::path& path, std::string_view text) const { dir_.write(path, text); }

  // Runs git here; its standard output.
  std::string git(std::vector<std::string> args) const {
    args.insert(args.begin(), {"git", "-C", root().string()});
    std::string command;
    for (const std::string& arg : args) command += "'" + quoted(arg) + "' ";
    command += "2>/dev/null";
    std::string out;
    // NOLINTNEXTLINE(cert-env33-c): git itself, its arguments quoted above
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
      ::pclose(pipe);
    }
    return out;
  }

  void commit(const std::string& message) const {
    git({"add", "-A"});
    git({"commit", "-q", "-m", message});
  }

  Outcome lint(std::vector<std::string> args,
               std::map<std::string, std::optional<std::string>> env = {}) const {
    return run_linter(Invocation{.args = std::move(args), .cwd = root(), .env = std::move(env)});
  }

 private:
  static std::string quoted(const std::string& arg) {
    std::string out;
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }

  ScratchDir dir_;
};

// The units of the history every case starts from: one commit on main.
void first_commit(const Repository& repo) {
  repo.write("src/a.go", go_file({go_func("worse", 16), go_func("better", 20),
                                  go_func("untouched", 18), go_func("small", 3)}));
  repo.write("src/old name.go", go_file({go_func("moved", 17)}));
  repo.write("src/gone.go", go_file({go_func("gone", 19)}));
  repo.write("src/caf\xc3\xa9.go", go_file({go_func("accent", 17)}));
  repo.commit("first");
}

// The change under review: worse, better, a new unit, a rename, a deletion.
void change(const Repository& repo) {
  repo.write("src/a.go",
             go_file({go_func("worse", 18), go_func("better", 17), go_func("untouched", 18),
                      go_func("small", 3), go_func("fresh", 16)}));
  repo.git({"mv", "src/old name.go", "src/new name.go"});
  repo.git({"rm", "-q", "src/gone.go"});
}

TEST(NewFromRev, FailsOnlyWhatTheChangeMadeWorse) {
  Repository repo;
  first_commit(repo);
  change(repo);
  const std::string status_before = repo.git({"status", "--porcelain"});
  const Outcome outcome = repo.lint({"src", "--new-from-rev", "main"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.out,
            "  18  src/a.go:3  worse\n"
            "  16  src/a.go:71  fresh\n");
  EXPECT_EQ(outcome.err, "\n2 unit(s) over the threshold, 4 no worse than at main\n");
  // Nothing was checked out or written in the work tree.
  EXPECT_EQ(repo.git({"status", "--porcelain"}), status_before);

  const Outcome annotated = repo.lint({"src", "--new-from-rev", "main", "--format", "github"});
  EXPECT_NE(annotated.out.find("src/a.go:3: worse scores 18, up from 16 at main"),
            std::string::npos)
      << annotated.out;
  EXPECT_NE(annotated.out.find("src/a.go:71: fresh scores 16, over the threshold of 15"),
            std::string::npos)
      << annotated.out;
}

// The CI formats word a unit judged against the revision as github and SARIF do.
TEST(NewFromRev, TheCiFormatsSayWhatTheRevisionAccepts) {
  Repository repo;
  first_commit(repo);
  change(repo);
  const std::string worse = "worse scores 18, up from 16 at main and over the threshold of 15";
  const std::string better =
      "better scores 17, over the threshold of 15, accepted as it scored 20 at main";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> texts;
  } cases[] = {
      {{"--format", "azure"}, {"]src/a.go:3: " + worse + "\n"}},
      {{"--format", "checkstyle", "--all"},
       {R"(severity="error" message=")" + worse + "\"",
        R"(severity="warning" message=")" + better + "\""}},
      {{"--format", "junit"},
       {"<failure message=\"" + worse + "\"", "<skipped message=\"" + better + "\"/>"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"src", "--new-from-rev", "main"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = repo.lint(args);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    for (const std::string& text : c.texts) {
      EXPECT_NE(outcome.out.find(text), std::string::npos) << c.args[1] << ":\n" << outcome.out;
    }
  }
}

// The formats for CI systems carry the revision's score in their messages, as SARIF does.
TEST(NewFromRev, CiFormatsSayWhatAUnitScoredAtTheRevision) {
  Repository repo;
  first_commit(repo);
  change(repo);
  for (const std::string format : {"gitlab", "sonar", "rdjsonl"}) {
    const Outcome outcome =
        repo.lint({"src", "--new-from-rev", "main", "--all", "--format", format});
    EXPECT_EQ(outcome.status, 1) << format << ": " << outcome.err;
    for (const std::string message :
         {"worse scores 18, up from 16 at main and over the threshold of 15",
          "fresh scores 16, over the threshold of 15\"",
          "untouched scores 18, over the threshold of 15, accepted as it scored 18 at main"}) {
      EXPECT_NE(outcome.out.find(message), std::string::npos) << format << ": " << message << "\n"
                                                              << outcome.out;
    }
  }
}

TEST(NewFromRev, AMergeCommitIsARevisionLikeAnyOther) {
  Repository repo;
  first_commit(repo);
  repo.git({"checkout", "-q", "-b", "side"});
  repo.write("src/side.go", go_file({go_func("side", 20)}));
  repo.commit("side");
  repo.git({"checkout", "-q", "main"});
  repo.write("src/main.go", go_file({go_func("other", 2)}));
  repo.commit("main");
  repo.git({"merge", "-q", "--no-edit", "side"});
  repo.write("src/side.go", go_file({go_func("side", 21)}));
  const Outcome outcome = repo.lint({"src", "--new-from-rev", "HEAD"});
  EXPECT_EQ(outcome.out, "  21  src/side.go:3  side\n") << outcome.err;
  EXPECT_EQ(repo.lint({"src", "--new-from-rev", "HEAD^2"}).out, outcome.out);
  // Against the first parent, the whole side branch is new.
  EXPECT_NE(repo.lint({"src", "--new-from-rev", "HEAD^1"}).out.find("side"), std::string::npos);
}

// A baseline file still judges its domain: a unit must pass both it and the revision.
TEST(NewFromRev, ABaselineAndTheRevisionMustBothAcceptAUnit) {
  Repository repo;
  first_commit(repo);
  change(repo);
  // The baseline accepts `fresh` (new since main) and not `untouched` (unchanged).
  repo.write(".marlox-lint-baseline.json",
             baseline_text({{"src/a.go", {{"better", 20}, {"fresh", 16}, {"worse", 18}}},
                            {"src/caf\xc3\xa9.go", {{"accent", 17}}},
                            {"src/new name.go", {{"moved", 17}}}}));
  const Outcome outcome = repo.lint({"src", "--new-from-rev", "main"});
  EXPECT_EQ(outcome.out,
            "  18  src/a.go:3  worse\n"
            "  18  src/a.go:44  untouched\n"
            "  16  src/a.go:71  fresh\n")
      << outcome.err;
}

TEST(Staged, ScoresWhatACommitWouldRecord) {
  Repository repo;
  first_commit(repo);
  // Staged in a complex form, then simplified in the work tree only.
  repo.write("src/new.go", go_file({go_func("complex", 30)}));
  repo.git({"add", "src/new.go"});
  repo.write("src/new.go", go_file({go_func("complex", 1)}));
  // Deleted in the index, still in the work tree: not committed, not scored.
  repo.git({"rm", "-q", "--cached", "src/gone.go"});
  // Untracked: not scored either.
  repo.write("src/untracked.go", go_file({go_func("untracked", 40)}));
  const Outcome staged = repo.lint({"src", "--staged"});
  EXPECT_EQ(staged.status, 1);
  EXPECT_NE(staged.out.find("  30  src/new.go:3  complex\n"), std::string::npos) << staged.out;
  EXPECT_EQ(staged.out.find("gone"), std::string::npos) << staged.out;
  EXPECT_EQ(staged.out.find("untracked"), std::string::npos) << staged.out;
  // A file staged and then removed from the work tree is still scored as staged.
  fs::remove(repo.root() / "src/new.go");
  EXPECT_NE(repo.lint({"src", "--staged"}).out.find("  30  src/new.go:3  complex\n"),
            std::string::npos);
  // With the revision: the staged file is new since HEAD; everything else is as it was.
  const Outcome ratchet = repo.lint({"src", "--staged", "--new-from-rev", "HEAD"});
  EXPECT_EQ(ratchet.out, "  30  src/new.go:3  complex\n") << ratchet.err;
}

TEST(MarkdownSummary, NewWorseBetterAndGoneWorstFirst) {
  Repository repo;
  first_commit(repo);
  change(repo);
  const Outcome outcome = repo.lint({"src", "--new-from-rev", "main", "--format", "markdown"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "## Cognitive complexity\n\n"
            "**2 unit(s) fail**, 4 accepted; compared with `main`.\n\n"
            "| | Unit | Score | Before | Threshold | Where |\n"
            "|---|---|--:|--:|--:|---|\n"
            "| new | fresh | 16 | \u2013 | 15 | [src/a.go:71](src/a.go#L71) |\n"
            "| worse | worse | 18 | 16 | 15 | [src/a.go:3](src/a.go#L3) |\n"
            "| better | better | 17 | 20 | 15 | [src/a.go:24](src/a.go#L24) |\n"
            "| gone | gone | \u2013 | 19 | 15 | src/gone.go |\n");
}

// A file name full of markup stays text in its cell and in its link.
TEST(MarkdownSummary, NamesCannotBreakTheTableOrInjectMarkup) {
  ScratchDir dir;
  dir.write("p a|<i>.go", go_file({go_func("f", 16)}));
  const Outcome outcome =
      run_linter(Invocation{.args = {".", "--format", "markdown"}, .cwd = dir.root()});
  EXPECT_NE(outcome.out.find("| over | f | 16 | \u2013 | 15 | [p a&#124;&lt;i&gt;.go:3]"
                             "(p%20a%7C%3Ci%3E.go#L3) |\n"),
            std::string::npos)
      << outcome.out;
}

TEST(NewFromRev, ErrorsAreClearAndEndTheRun) {
  Repository repo;
  first_commit(repo);
  ScratchDir outside;
  outside.write("a.go", go_file({go_func("f", 2)}));
  const fs::path shallow = outside.root() / "shallow";
  repo.git({"commit", "-q", "--allow-empty", "-m", "second"});
  // NOLINTNEXTLINE(cert-env33-c): git itself, on paths the test made
  (void)std::system(("git clone -q --depth 1 file://" + repo.root().string() + " " +
                     shallow.string() + " 2>/dev/null")
                        .c_str());
  const struct {
    std::string what;
    Outcome outcome;
    std::string err;
  } cases[] = {
      {"not a commit", repo.lint({"src", "--new-from-rev", "no-such-branch"}),
       "--new-from-rev: `no-such-branch` is not a commit of this repository\n"},
      {"an option in disguise", repo.lint({"src", "--new-from-rev=--output=x"}),
       "--new-from-rev: `--output=x` is not a revision\n"},
      {"not a repository",
       run_linter(Invocation{.args = {".", "--new-from-rev", "HEAD"}, .cwd = outside.root()}),
       "--new-from-rev: `" + outside.root().string() + "` is not in a git work tree\n"},
      {"shallow clone",
       run_linter(Invocation{.args = {".", "--new-from-rev", "HEAD~1"}, .cwd = shallow}),
       "--new-from-rev: `HEAD~1` is not in this shallow clone; fetch the history it "
       "needs (in GitHub Actions, `fetch-depth: 0` on actions/checkout; elsewhere `git fetch "
       "--unshallow`)\n"},
      {"git missing", repo.lint({"src", "--new-from-rev", "HEAD"}, {{"PATH", "/nonexistent"}}),
       "--new-from-rev: `git` could not be started\n"},
      {"staged outside a repository",
       run_linter(Invocation{.args = {".", "--staged"}, .cwd = outside.root()}),
       "--staged: `" + outside.root().string() + "` is not in a git work tree\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome.status, 1) << c.what;
    EXPECT_EQ(c.outcome.out, "") << c.what;
    EXPECT_TRUE(c.outcome.err.ends_with(c.err)) << c.what << ": " << c.outcome.err;
  }
}

}  // namespace
}  // namespace marlox::e2e
