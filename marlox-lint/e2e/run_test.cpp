// Whole runs in text format: thresholds from the command line, run errors, scanning
// problems, suppression markers and the summary.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.h"

namespace marlox::e2e {
namespace {

const std::string BIG = go_file({go_func("big", 16)});  // big: line 3, score 16
const std::string SIX = go_file({go_func("f", 6)});     // f: line 3, score 6
// Top-level code scoring 1 (one run of &&), and f on line 5 scoring 2.
const std::string TOPLEVEL = "package p\n\nvar y = 1 > 0 && 2 > 1\n\n" + go_func("f", 2);
const std::string ONE_BREACH = "\n1 unit(s) over the threshold\n";
// The error for the language id "ruby", which lists every language of the build.
std::string unknown_ruby() {
  std::string ids;
  for (std::string_view id : language_ids()) ids += (ids.empty() ? "" : ", ") + std::string(id);
  return "unknown language `ruby`; expected one of: " + ids + "\n";
}
const std::string REASON_WARNING =
    "`marlox-lint-ignore` needs a reason, e.g. `// marlox-lint-ignore: why this has to stay "
    "complex` \u2014 ignoring it and reporting big\n";

class TextRun : public testing::TestWithParam<Scenario> {};

TEST_P(TextRun, SaysExactlyThis) {
  check_scenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TextRun,
    testing::Values(
        Scenario{.name = "clean_run",
                 .files = {{"a.go", go_file({go_func("at_threshold", 15)})}},
                 .args = {}},
        Scenario{.name = "no_path_scans_the_current_directory",
                 .files = {{"a.go", BIG}},
                 .args = {},
                 .out = "  16  a.go:3  big\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "all_lists_every_unit_in_report_order",
                 .files = {{"a.go", go_file({"// marlox-lint-ignore: table driven\n" +
                                                 go_func("quiet", 20),  // line 4, below its marker
                                             go_func("big", 16),        // line 27
                                             go_func("small", 3)})},    // line 46
                           {"b.go", "package p\n\ntype Server struct{}\n\n" +
                                        go_func("(s *Server) Handle", 16)}},
                 .args = {"--all", "."},
                 .out = "  20  a.go:4  quiet\n"
                        "  16  a.go:27  big\n"
                        "  16  b.go:5  Server::Handle\n"
                        "   3  a.go:46  small\n",
                 .err = "\n2 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "a_leading_dot_goes_but_parent_steps_stay",
                 .files = {{"a.go", BIG}, {"sub/b.go", SIX}},
                 .args = {"--over", "5", "./sub/../a.go", "sub"},
                 .out = "  16  sub/../a.go:3  big\n"
                        "   6  sub/b.go:3  f\n",
                 .err = "\n2 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "relative_directory_above_the_current_one",
                 .files = {{"a.go", BIG}, {"sub/b.go", SIX}},
                 .args = {"--over", "5", ".."},
                 .out = "  16  ../a.go:3  big\n"
                        "   6  ../sub/b.go:3  f\n",
                 .err = "\n2 unit(s) over the threshold\n",
                 .status = 1,
                 .cwd = "sub"},
        Scenario{.name = "unknown_language",
                 .files = {{"a.go", BIG}},
                 .args = {"--lang", "go,ruby"},
                 .err = unknown_ruby(),
                 .status = 1},
        Scenario{.name = "over_language_checked_before_configuration",
                 .files = {{"marlox-lint.toml", "threshold = = 1\n"}, {"a.go", BIG}},
                 .args = {"--over", "10,ruby=3"},
                 .err = unknown_ruby(),
                 .status = 1},
        Scenario{.name = "configuration_error_names_the_file",
                 .files = {{"marlox-lint.toml", "thresold = 10\n"}, {"a.go", BIG}},
                 .args = {},
                 .err = "{root}/marlox-lint.toml: unknown key `thresold`; did you mean "
                        "`threshold`?\n",
                 .status = 1},
        Scenario{.name = "configured_language_threshold",
                 .files = {{"marlox-lint.toml", "[go]\nthreshold = 5\n"}, {"a.go", SIX}},
                 .args = {},
                 .out = "   6  a.go:3  f\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "overall_over_replaces_configured_language_thresholds",
                 .files = {{"marlox-lint.toml", "[go]\nthreshold = 5\n"}, {"a.go", SIX}},
                 .args = {"--over", "10"}},
        Scenario{.name = "over_language_after_overall",
                 .files = {{"a.go", SIX}},
                 .args = {"--over", "20", "--over", "go=5"},
                 .out = "   6  a.go:3  f\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "over_trims_language_and_number_and_takes_a_plus",
                 .files = {{"a.go", SIX}},
                 .args = {"--over", " go = +5"},
                 .out = "   6  a.go:3  f\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "over_trailing_comma_is_an_empty_number",
                 .files = {{"a.go", SIX}},
                 .args = {"--over", "15,"},
                 .err = "--over: `` is not a number\n",
                 .status = 1},
        Scenario{.name = "over_above_32_bits",
                 .files = {{"a.go", SIX}},
                 .args = {"--over", "4294967296"},
                 .err = "--over: `4294967296` is not a number\n",
                 .status = 1},
        Scenario{.name = "over_number_quoted_as_it_stood",
                 .files = {{"a.go", SIX}},
                 .args = {"--over", "go= 1x"},
                 .err = "--over: ` 1x` is not a number\n",
                 .status = 1},
        Scenario{.name = "config_file_starts_discovery_in_its_directory",
                 .files = {{"conf/marlox-lint.toml", "threshold = 5\n"}, {"a.go", SIX}},
                 .args = {"--config", "conf/marlox-lint.toml", "a.go"},
                 .out = "   6  a.go:3  f\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "config_that_does_not_exist_fails_the_run",
                 .files = {{"a.go", BIG}},
                 .args = {"--config", "conf/missing.toml", "a.go"},
                 .err = "--config: `conf/missing.toml` does not exist\n",
                 .status = 1},
        Scenario{.name = "unknown_domain_fails_before_any_file_is_read",
                 .files = {{"a.go", BIG}},
                 .args = {"--domain", "nope", "a.go", "missing.go"},
                 .err = "no domain named `nope`\n",
                 .status = 1},
        Scenario{.name = "missing_path_refuses_a_clean_run_after_the_good_file",
                 .files = {{"a.go", BIG + "// \xff\n"}},
                 .args = {"a.go", "missing.go"},
                 .err = "a.go: not valid UTF-8, undecodable bytes were replaced\n"
                        "missing.go: No such file or directory (os error 2)\n"
                        "1 path(s) could not be read; refusing to report a clean run\n",
                 .status = 1},
        Scenario{.name = "nothing_supported_names_the_paths_as_typed",
                 .files = {{"src/notes.txt", "x"}, {"other/readme.md", "x"}},
                 .args = {"./src", "other"},
                 .err = "no supported files found under ./src, other\n",
                 .status = 1},
        Scenario{.name = "allow_no_files",
                 .files = {{"src/notes.txt", "x"}},
                 .args = {"--allow-no-files", "src"}},
        Scenario{.name = "generated_files_are_not_scanned",
                 .files = {{"gen/a.go", "// Code generated by hand. DO NOT EDIT.\n\n" + BIG}},
                 .args = {"gen"},
                 .err = "no supported files found under gen\n",
                 .status = 1},
        Scenario{.name = "marker_without_reason_over_threshold",
                 .files = {{"a.go", go_file({"// marlox-lint-ignore\n" + go_func("big", 16)})}},
                 .args = {},
                 .out = "  16  a.go:4  big\n",
                 .err = "a.go:4: " + REASON_WARNING + ONE_BREACH,
                 .status = 1},
        Scenario{.name = "marker_without_reason_under_threshold",
                 .files = {{"a.go", go_file({"// marlox-lint-ignore\n" + go_func("big", 3)})}},
                 .args = {}},
        Scenario{.name = "marker_with_reason_suppresses",
                 .files = {{"a.go",
                            go_file({"// marlox-lint-ignore: flat table\n" + go_func("big", 16)})}},
                 .args = {}},
        Scenario{.name = "toplevel_code_is_a_pseudo_unit",
                 .files = {{"a.go", TOPLEVEL}},
                 .args = {"--all"},
                 .out = "   2  a.go:5  f\n   1  a.go:1  <toplevel>\n"},
        Scenario{.name = "no_toplevel",
                 .files = {{"a.go", TOPLEVEL}},
                 .args = {"--all", "--no-toplevel"},
                 .out = "   2  a.go:5  f\n"},
        Scenario{.name = "broken_pipe_ends_the_report_quietly",
                 .files = {{"a.go", BIG}},
                 .args = {},
                 .err = ONE_BREACH,
                 .status = 1,
                 .close_stdout_early = true},
        Scenario{.name = "workspace_warnings",
                 .files = {{"marlox-lint.toml", "[goo]\nthreshold = 3\n"}, {"a.go", SIX}},
                 .args = {},
                 .err = "{root}/marlox-lint.toml: unknown language section `[goo]`, ignoring; "
                        "did you mean `[go]`?\n"},
        Scenario{.name = "undeclared_configuration_is_ignored_with_a_warning",
                 .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                           {"lib/marlox-lint.toml", "threshold = 1\n"},
                           {"lib/a.go", SIX}},
                 .args = {"lib"},
                 .err = "{root}/lib/marlox-lint.toml: not a declared domain, ignoring (add it "
                        "to `domains` in the root config)\n"}),
    scenario_name);

// Findings, warnings and errors of the scan name each file the way the command line
// reached it first: relative paths stay relative to the current directory.
const std::vector<std::pair<std::string, std::string>> PKG = {
    {"pkg/a.go", BIG}, {"pkg/notes.txt", "x"}, {"other/x.go", SIX}};
const std::string PKG_BIG = "  16  pkg/a.go:3  big\n";

class TypedPaths : public testing::TestWithParam<Scenario> {};

TEST_P(TypedPaths, SaysExactlyThis) {
  check_scenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TypedPaths,
    testing::Values(
        Scenario{.name = "no_path", .files = PKG, .out = PKG_BIG, .err = ONE_BREACH, .status = 1},
        Scenario{.name = "dot",
                 .files = PKG,
                 .args = {"."},
                 .out = PKG_BIG,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "dot_slash",
                 .files = PKG,
                 .args = {"./"},
                 .out = PKG_BIG,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "dot_slash_directory",
                 .files = PKG,
                 .args = {"./pkg"},
                 .out = PKG_BIG,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "file_beside_the_current_directory",
                 .files = PKG,
                 .args = {"--over", "5", "../other/x.go"},
                 .out = "   6  ../other/x.go:3  f\n",
                 .err = ONE_BREACH,
                 .status = 1,
                 .cwd = "pkg"},
        Scenario{.name = "absolute_path",
                 .files = PKG,
                 .args = {"--over", "5", "{root}/pkg", "{root}/other/"},
                 .out = "  16  {root}/pkg/a.go:3  big\n"
                        "   6  {root}/other/x.go:3  f\n",
                 .err = "\n2 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "directory_then_a_file_in_it",
                 .files = PKG,
                 .args = {".", "pkg/a.go"},
                 .out = PKG_BIG,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "file_then_its_directory",
                 .files = PKG,
                 .args = {"pkg/a.go", "."},
                 .out = PKG_BIG,
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "first_path_decides_the_display",
                 .files = PKG,
                 .args = {"pkg/../pkg/a.go", "{root}", "pkg"},
                 .out = "  16  pkg/../pkg/a.go:3  big\n",
                 .err = ONE_BREACH,
                 .status = 1},
        Scenario{.name = "scan_warning_and_walk_error_name_the_typed_path",
                 .files = {{"pkg/a.go", go_file({go_func("f", 2)}) + "// \xff\n"}},
                 .args = {"./pkg", "./missing.go"},
                 .err = "pkg/a.go: not valid UTF-8, undecodable bytes were replaced\n"
                        "missing.go: No such file or directory (os error 2)\n"
                        "1 path(s) could not be read; refusing to report a clean run\n",
                 .status = 1},
        Scenario{.name = "marker_warning_names_the_typed_path",
                 .files = {{"pkg/a.go", go_file({"// marlox-lint-ignore\n" + go_func("big", 16)})}},
                 .args = {"pkg"},
                 .out = "  16  pkg/a.go:4  big\n",
                 .err = "pkg/a.go:4: " + REASON_WARNING + ONE_BREACH,
                 .status = 1},
        Scenario{.name = "undeclared_configuration_of_a_directory_without_code",
                 .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                           {"svc/api/a.go", SIX},
                           {"lib/marlox-lint.toml", "threshold = 1\n"},
                           {"lib/deep/marlox-lint.toml", "threshold = 1\n"}},
                 .args = {"--allow-no-files", "./lib"},
                 .err = "{root}/lib/marlox-lint.toml: not a declared domain, ignoring (add it "
                        "to `domains` in the root config)\n"
                        "{root}/lib/deep/marlox-lint.toml: not a declared domain, ignoring (add "
                        "it to `domains` in the root config)\n"},
        Scenario{.name = "undeclared_configuration_comes_before_scan_messages",
                 .files = {{"marlox-lint.toml", "domains = []\n[goo]\nthreshold = 3\n"},
                           {"lib/marlox-lint.toml", "threshold = 1\n"},
                           {"lib/a.go", BIG + "// \xff\n"}},
                 .args = {"lib"},
                 .out = "  16  lib/a.go:3  big\n",
                 .err = "{root}/marlox-lint.toml: unknown language section `[goo]`, ignoring; "
                        "did you mean `[go]`?\n"
                        "{root}/lib/marlox-lint.toml: not a declared domain, ignoring (add it "
                        "to `domains` in the root config)\n"
                        "lib/a.go: not valid UTF-8, undecodable bytes were replaced\n" +
                        ONE_BREACH,
                 .status = 1}),
    scenario_name);

// A symbolic link named on the command line is shown by the name typed, not its target;
// its files keep the keys of the target, so the target's baseline entry accepts them.
TEST(TextRun, LinkedDirectoryIsShownByTheTypedName) {
  ScratchDir dir;
  dir.write("real/a.go", BIG);
  dir.write("real/b.go", go_file({go_func("wide", 17)}));
  dir.write(".marlox-lint-baseline.json", baseline_text({{"real/a.go", {{"big", 16}}}}));
  fs::create_directory_symlink("real", dir.root() / "link");
  fs::create_symlink("real/b.go", dir.root() / "b-link.go");
  const Outcome outcome =
      run_linter(Invocation{.args = {"link", "b-link.go", "./link/"}, .cwd = dir.root()});
  EXPECT_EQ(outcome.out, "  17  link/b.go:3  wide\n");
  EXPECT_EQ(outcome.err, "\n1 unit(s) over the threshold, 1 accepted by a baseline\n");
  EXPECT_EQ(outcome.status, 1);

  const Outcome file = run_linter(Invocation{.args = {"b-link.go", "link"}, .cwd = dir.root()});
  EXPECT_EQ(file.out, "  17  b-link.go:3  wide\n");
}

// A write failure other than a closed pipe ends the run, for the report and for the
// lines of --write-baseline alike; the summary is not printed.
TEST(TextRun, OutputThatCannotBeWrittenIsAnError) {
  for (const char* option : {"--all", "--write-baseline"}) {
    ScratchDir dir;
    dir.write("a.go", BIG);
    Invocation invocation{.args = {option}, .cwd = dir.root()};
    invocation.stdout_path = "/dev/full";
    const Outcome outcome = run_linter(invocation);
    EXPECT_EQ(outcome.err, "writing output: No space left on device (os error 28)\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

}  // namespace
}  // namespace marlox::e2e
