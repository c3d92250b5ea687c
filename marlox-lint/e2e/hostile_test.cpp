// A workspace under review is hostile: its configuration and links must not steer a
// baseline write out of the workspace or onto other files, special files must not hang
// a run, reads are bounded, and names with control characters cannot forge lines.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "marlox-base/files.h"

namespace marlox::e2e {
namespace {

// One Go function, `big`, scoring 16, which is over the default threshold of 15 that the JSON
// clean run lists, so every scenario using it has exactly one unit to record or report.
const std::string BIG_FILE = go_file({go_func("big", 16)});  // big: line 3, score 16
// The exact baseline a write records for BIG_FILE at `a.go`; `after` checks compare files byte for
// byte, so any write that lands somewhere must equal this.
const std::string BIG_BASELINE = baseline_text({{"a.go", {{"big", 16}}}});
// Shared by the first two scenarios: the message names the path as configured,
// `ws/../outside.json`, then where it resolves, then the workspace it escapes.
const std::string OUTSIDE =
    "{root}/ws/../outside.json: resolves to `{root}/outside.json`, "
    "outside the workspace `{root}/ws`; refusing to write a baseline there\n";
// Kept without a path or newline so that each test can prefix the path it gave, as typed or
// absolute, and end the line itself.
const std::string NOT_REGULAR_WRITE = "not a regular file; refusing to replace it with a baseline";

// Each instance runs one Scenario: files written into a scratch root, arguments, working
// directory, expected output, error and status, and file contents checked afterwards.
class Hostile : public testing::TestWithParam<Scenario> {};

TEST_P(Hostile, SaysExactlyThis) {
  check_scenario(GetParam());
}

// The first three scenarios mark the rule: a baseline path from the configuration may not leave
// the workspace, even when nothing scores over the threshold, yet the same path given with
// --baseline is written. A configured baseline not beginning with `{` or `[` is refused, while a
// conflicted baseline that does begin with `{` is rewritten. One byte over a MiB makes the
// configuration too large, and names are quoted or escaped so a newline cannot start a forged line
// such as `::error::`.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, Hostile,
    testing::Values(
        Scenario{.name = "configured_baseline_outside_the_workspace_is_not_written",
                 .files = {{"ws/marlox-lint.toml", "baseline = \"../outside.json\"\n"},
                           {"ws/a.go", BIG_FILE},
                           {"outside.json", "{\"keep\": 1}\n"}},
                 .args = {"--write-baseline"},
                 .err = OUTSIDE,
                 .status = 1,
                 .cwd = "ws",
                 .after = {{"outside.json", "{\"keep\": 1}\n"}}},
        Scenario{.name = "outside_baseline_is_refused_even_with_nothing_to_record",
                 .files = {{"ws/marlox-lint.toml", "baseline = \"../outside.json\"\n"},
                           {"ws/a.go", go_file({go_func("small", 2)})},
                           {"outside.json", "{}"}},
                 .args = {"--write-baseline"},
                 .err = OUTSIDE,
                 .status = 1,
                 .cwd = "ws",
                 .after = {{"outside.json", "{}"}}},
        Scenario{.name = "baseline_named_on_the_command_line_is_the_users_choice",
                 .files = {{"ws/marlox-lint.toml", ""}, {"ws/a.go", BIG_FILE}},
                 .args = {"--write-baseline", "--baseline", "../outside.json"},
                 .out = "recorded 1 finding(s) in ../outside.json\n",
                 .cwd = "ws",
                 .after = {{"outside.json", BIG_BASELINE}}},
        Scenario{.name = "configured_baseline_that_is_a_source_file_is_not_overwritten",
                 .files = {{"marlox-lint.toml", "baseline = \"a.go\"\n"}, {"a.go", BIG_FILE}},
                 .args = {"--write-baseline"},
                 .err = "{root}/a.go: not a baseline (it does not begin with `{` or `[`); "
                        "refusing to overwrite it\n",
                 .status = 1,
                 .after = {{"a.go", BIG_FILE}}},
        Scenario{.name = "baseline_damaged_by_a_merge_conflict_is_rewritten",
                 .files = {{"a.go", BIG_FILE},
                           {".marlox-lint-baseline.json",
                            "{\n<<<<<<< ours\n  \"version\": 1,\n=======\n>>>>>>> theirs\n"}},
                 .args = {"--write-baseline"},
                 .out = "recorded 1 finding(s) in {root}/.marlox-lint-baseline.json\n",
                 .after = {{".marlox-lint-baseline.json", BIG_BASELINE}}},
        Scenario{.name = "configuration_past_its_bound_is_refused",
                 .files = {{"marlox-lint.toml", std::string(kMiB + 1, '#')}, {"a.go", BIG_FILE}},
                 .err = "{root}/marlox-lint.toml: larger than 1 MiB, the most a configuration "
                        "file may hold\n",
                 .status = 1},
        Scenario{.name = "control_characters_in_a_reported_name_are_quoted",
                 .files = {{"x\n::error::y.go", BIG_FILE}},
                 .out = "  16  \"x\\n::error::y.go\":3  big\n",
                 .err = "\n1 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "control_characters_in_messages_are_escaped",
                 .files = {{"marlox-lint.toml", "[\"a\\u001b[31m\"]\nthreshold = 1\n"},
                           {"bad\r\n::warning::w.go", "package p\n// \xff\n"}},
                 .err = "{root}/marlox-lint.toml: unknown language section `[a\\033[31m]`, "
                        "ignoring\n"
                        "bad\\r\\n::warning::w.go: not valid UTF-8, undecodable bytes were "
                        "replaced\n"},
        Scenario{.name = "control_characters_in_github_messages_stay_data",
                 .files = {{"bad\n::warning::w.go", "package p\n// \xff\n"}},
                 .args = {"--format", "github"},
                 .err = "bad%0A::warning::w.go: not valid UTF-8, undecodable bytes were "
                        "replaced\n"},
        Scenario{.name = "missing_source_named_with_a_control_character",
                 .files = {{"a.go", BIG_FILE}},
                 .args = {"a.go", "gone\x1b]0;x\a.go"},
                 .err = "gone\\033]0;x\\a.go: No such file or directory (os error 2)\n"
                        "1 path(s) could not be read; refusing to report a clean run\n",
                 .status = 1}),
    scenario_name);

// ---- Links, special files and unbounded streams (the scenarios cannot make these) ----

Outcome run_in(const ScratchDir& dir, std::vector<std::string> args, const std::string& cwd = "") {
  // Runs the linter with the working directory joined onto the scratch root; the default empty
  // `cwd` runs it in the root itself.
  return run_linter(Invocation{.args = std::move(args), .cwd = dir.root() / cwd});
}

// A committed baseline that links to a file outside the workspace (say the user's
// ~/.bashrc) is not written; one that links inside the workspace is written through.
TEST(HostileBaseline, LinkedBaselineIsWrittenOnlyInsideTheWorkspace) {
  ScratchDir dir;
  dir.write("home/.bashrc", "export PATH\n");
  dir.write("ws/marlox-lint.toml", "domains = [\"svc\"]\n");
  dir.write("ws/a.go", BIG_FILE);
  dir.write("ws/svc/a.go", BIG_FILE);
  dir.write("ws/kept/svc.json", "{}");
  // A relative link target resolves from the link's own directory, so this one points at
  // `home/.bashrc` beside `ws`, outside the workspace, while the `svc` domain's link below stays
  // inside it.
  fs::create_symlink("../home/.bashrc", dir.root() / "ws/.marlox-lint-baseline.json");
  fs::create_symlink("../kept/svc.json", dir.root() / "ws/svc/.marlox-lint-baseline.json");

  // The outside link makes the whole run fail with status 1, and `.bashrc` must keep its bytes.
  Outcome outcome = run_in(dir, {"--write-baseline"}, "ws");
  const fs::path root = dir.root();
  EXPECT_EQ(outcome.err, (root / "ws/.marlox-lint-baseline.json").string() + ": resolves to `" +
                             (root / "home/.bashrc").string() + "`, outside the workspace `" +
                             (root / "ws").string() + "`; refusing to write a baseline there\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(dir.read("home/.bashrc"), "export PATH\n");

  // Only the escaping link is removed, so the second run shows that the inside link is written
  // through rather than replaced: its target holds the baseline and the link is still a link.
  fs::remove(root / "ws/.marlox-lint-baseline.json");
  outcome = run_in(dir, {"--write-baseline"}, "ws");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(dir.read("ws/kept/svc.json"), BIG_BASELINE);
  EXPECT_TRUE(fs::is_symlink(root / "ws/svc/.marlox-lint-baseline.json"));
}

TEST(HostileBaseline, DeviceOrPipeIsNeverReplaced) {
  ScratchDir dir;
  dir.write("marlox-lint.toml", "");
  dir.write("a.go", BIG_FILE);
  const fs::path baseline = dir.root() / ".marlox-lint-baseline.json";
  fs::create_symlink("/dev/null", baseline);
  // /dev/null given on the command line is refused as well: a path the user names may leave the
  // workspace, but it must still be a regular file.
  Outcome outcome = run_in(dir, {"--write-baseline", "--baseline", "/dev/null"});
  EXPECT_EQ(outcome.err, "/dev/null: " + NOT_REGULAR_WRITE + "\n");
  EXPECT_EQ(outcome.status, 1);

  // The same device behind the default baseline name is reported as outside the workspace, and the
  // link is left in place.
  outcome = run_in(dir, {"--write-baseline"});
  EXPECT_EQ(outcome.err, baseline.string() + ": resolves to `/dev/null`, outside the workspace `" +
                             dir.root().string() + "`; refusing to write a baseline there\n");
  EXPECT_TRUE(fs::is_symlink(baseline));

  // mkfifo fails on a path that already exists, so the link goes first; ASSERT stops the test
  // because the last run needs the pipe.
  fs::remove(baseline);
  ASSERT_EQ(::mkfifo(baseline.c_str(), 0600), 0);
  outcome = run_in(dir, {"--write-baseline"});
  EXPECT_EQ(outcome.err, baseline.string() + ": " + NOT_REGULAR_WRITE + "\n");
  EXPECT_EQ(outcome.status, 1);
}

// Reading a pipe would wait for a writer that never comes, a device would never end.
TEST(HostileBaseline, SpecialFilesAreRefusedWhenRead) {
  ScratchDir dir;
  dir.write("marlox-lint.toml", "baseline = \"zero.json\"\n");
  dir.write("a.go", BIG_FILE);
  fs::create_symlink("/dev/zero", dir.root() / "zero.json");
  // Nothing ever writes to this pipe, so a blocking open for reading would wait for ever; the
  // expected message shows the run returns instead.
  ASSERT_EQ(::mkfifo((dir.root() / "pipe.json").c_str(), 0600), 0);

  Outcome outcome = run_in(dir, {});
  // The configured path is reported absolute and the one given with --baseline as typed, as in the
  // write messages above.
  EXPECT_EQ(outcome.err, (dir.root() / "zero.json").string() + ": not a regular file\n");
  EXPECT_EQ(outcome.status, 1);
  outcome = run_in(dir, {"--baseline", "pipe.json"});
  EXPECT_EQ(outcome.err, "pipe.json: not a regular file\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST(HostileSource, PipeOrDeviceNamedAsASourceIsRefused) {
  ScratchDir dir;
  dir.write("a.go", BIG_FILE);
  ASSERT_EQ(::mkfifo((dir.root() / "pipe.go").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.root() / "zero.go");
  for (const std::string name : {"pipe.go", "zero.go"}) {
    // Each refused source counts as one unreadable path, and the run then prints no report at all
    // even though `a.go` breaches.
    const Outcome outcome = run_in(dir, {"a.go", name});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, name +
                               ": not a regular file\n"
                               "1 path(s) could not be read; refusing to report a clean run\n");
    EXPECT_EQ(outcome.status, 1);
  }
  // Met on the walk, special files are passed over like any file that is not regular.
  const Outcome outcome = run_in(dir, {"."});
  // On the walk the special files are skipped without an error, so only `a.go`'s breach is listed
  // and status 1 comes from it.
  EXPECT_EQ(outcome.out, "  16  a.go:3  big\n");
  EXPECT_EQ(outcome.status, 1);
}

// Ignore files are read on every walk; a pipe in their place must not stall it.
TEST(HostileSource, PipesInPlaceOfIgnoreFilesDoNotStallTheWalk) {
  ScratchDir dir;
  dir.write("a.go", BIG_FILE);
  fs::create_directories(dir.root() / ".git/info");
  for (const char* name : {".ignore", ".gitignore", ".git/info/exclude"}) {
    // Each of the three ignore-file paths the walk reads is a FIFO with no writer, so opening any
    // of them for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir.root() / name).c_str(), 0600), 0) << name;
  }
  const Outcome outcome = run_in(dir, {});
  // The report equals the one for `a.go` alone, showing the walk went on past every pipe.
  EXPECT_EQ(outcome.out, "  16  a.go:3  big\n");
  EXPECT_EQ(outcome.status, 1);
}

// Standard input that never ends stops at the source-file bound, well inside a memory
// limit that an unbounded read would exhaust.
TEST(HostileSource, EndlessStandardInputStopsAtItsBound) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer maps its shadow memory at start, far beyond the limit";
  }
  ScratchDir dir;
  Invocation invocation{.args = {"--stdin", "--stdin-path", "a.go"}, .cwd = dir.root()};
  // /dev/zero as standard input never ends, so only the read bound can stop the run.
  invocation.stdin_path = "/dev/zero";
  // 1 << 30 bytes is 1 GiB: room for the 256 MiB bound, yet a read that kept growing its buffer
  // would run out of address space and fail rather than print the message below.
  invocation.address_space_limit = rlim_t{1} << 30;
  const Outcome outcome = run_linter(invocation);
  // The error names standard input, not the `--stdin-path` name.
  EXPECT_EQ(outcome.err, "reading stdin: larger than 256 MiB, the most a source file may hold\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace marlox::e2e
