// The command line itself: help, version and usage errors, which end before any run.

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace marlox::e2e {
namespace {

Outcome run_in_empty_dir(std::vector<std::string> args) {
  ScratchDir dir;
  return run_linter(Invocation{.args = std::move(args), .cwd = dir.root()});
}

// Help exits 0 with nothing on standard error, and its language list is built from this build's
// language_ids(), so the test follows whatever languages are compiled in.
TEST(CommandLine, HelpNamesTheLanguagesOfThisBuild) {
  const Outcome outcome = run_in_empty_dir({"--help"});
  EXPECT_EQ(outcome.status, 0);
  std::string listed;
  // Joins the ids as "`a`, `b`": the separator is skipped only while listed is still empty, so ids
  // go and py give "`go`, `py`".
  for (std::string_view id : language_ids()) {
    listed += std::string(listed.empty() ? "" : ", ") + "`" + std::string(id) + "`";
  }
  EXPECT_NE(outcome.out.find("Restrict the scan to these languages (" + listed + ")"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, HelpShowsThePathsAsUsersWriteThem) {
  const Outcome outcome = run_in_empty_dir({"--help"});
  EXPECT_NE(outcome.out.find("Usage: marlox-lint [OPTIONS] [PATHS]...\n"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("  [PATHS]...   "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Files or directories to scan (default `.`)\n"), std::string::npos)
      << outcome.out;
  // The positional argument must appear only as [PATHS]..., never in a "PATHS=" form.
  EXPECT_EQ(outcome.out.find("PATHS="), std::string::npos) << outcome.out;
  // A usage error shows the same usage line.
  const Outcome wrong = run_in_empty_dir({"--bogus"});
  // The usage line on a usage error goes to standard error, not standard output.
  EXPECT_NE(wrong.err.find("Usage: marlox-lint [OPTIONS] [PATHS]...\n"), std::string::npos)
      << wrong.err;
}

TEST(CommandLine, VersionGoesToStandardOutput) {
  const Outcome outcome = run_in_empty_dir({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("0.5.0"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, UsageErrorsExitWithTwoBeforeTheRun) {
  const std::vector<std::vector<std::string>> usage_errors = {
      {"--bogus"},        {"--format", "xml"},      {"--jobs", "-1"},
      {"--jobs", "many"}, {"--stdin-path", "a.go"}, {"--all", "--format", "github", "missing.go"},
  };
  // The last case pairs the --all/github conflict with a path that does not exist; status 2 with
  // no "could not be read" shows the conflict ends the program before any path is opened.
  for (const auto& args : usage_errors) {
    const Outcome outcome = run_in_empty_dir(args);
    EXPECT_EQ(outcome.status, 2) << args.front();
    EXPECT_EQ(outcome.out, "") << args.front();
    EXPECT_NE(outcome.err, "") << args.front();
    // Nothing of the run happened: no path was looked at.
    EXPECT_EQ(outcome.err.find("could not be read"), std::string::npos) << outcome.err;
  }
}

TEST(CommandLine, AllWithGithubIsAConflict) {
  const Outcome outcome = run_in_empty_dir({"--all", "--format", "github"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--all cannot be combined with --format github"), std::string::npos)
      << outcome.err;
}

TEST(CommandLine, AllWithJsonIsAccepted) {
  // The directory is empty, so --allow-no-files is passed to keep status 0 depending only on
  // whether --all and json are accepted together.
  const Outcome outcome = run_in_empty_dir({"--all", "--format", "json", "--allow-no-files"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// The run thread needs a large stack (256 MiB); with less address space than that it cannot
// start, which is an error of the run (in github format an annotation).
TEST(CommandLine, RunThreadThatCannotStartIsAnError) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer maps its shadow memory at start, far beyond the limit";
  }
  ScratchDir dir;
  for (const char* format : {"text", "github"}) {
    Invocation invocation{.args = {"--format", format}, .cwd = dir.root()};
    // 150 * 1024 * 1024 bytes is below the 256 MiB the run thread asks for.
    invocation.address_space_limit = 150 * 1024 * 1024;
    const Outcome outcome = run_linter(invocation);
    // Only the github format wraps the message as an annotation with this title; text prints it
    // bare.
    const std::string prefix = std::string(format) == "github" ? "::error title=marlox-lint::" : "";
    EXPECT_EQ(outcome.err, prefix +
                               "could not start the scan: Resource temporarily unavailable "
                               "(os error 11)\n");
    EXPECT_EQ(outcome.out, "");
    // Status 1, not the 2 of usage errors, marks this as a failure of the run itself.
    EXPECT_EQ(outcome.status, 1);
  }
}

}  // namespace
}  // namespace marlox::e2e
