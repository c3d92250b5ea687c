// Baselines end to end: domains with their own files, one workspace file, loose entries,
// strict baselines, and writing baselines over whole and narrowed runs.

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace marlox::e2e {
namespace {

const std::string DOMAINS_CONFIG = "domains = [\"svc/*\"]\n";
// The threshold here is 15, as the loose message for small and the f-at-15 scenario show, so big
// and wide are each just over it and are reported unless a baseline accepts them.
const std::string API_FILE = go_file({go_func("big", 16)});   // big: line 3, score 16
const std::string WEB_FILE = go_file({go_func("wide", 17)});  // wide: line 3, score 17
// A domain's baseline sits under this one file name in the domain's directory; the root's is
// ROOT_BASELINE.
const std::string API_BASELINE = "svc/api/.marlox-lint-baseline.json";
const std::string WEB_BASELINE = "svc/web/.marlox-lint-baseline.json";

// quiet (line 4, 20, suppressed with a reason), shrunk (line 27, 18), small (line 48, 3).
const std::string LOOSE_FILE =
    go_file({"// marlox-lint-ignore: flat table\n" + go_func("quiet", 20), go_func("shrunk", 18),
             go_func("small", 3)});
// Holds one entry for each way an entry can be looser than the code: gone matches no unit, and
// quiet is silenced by its marker comment. shrunk is baselined at 30 but scores 18, and small
// scores 3, below the threshold. shrunk's 18 stays within its 30, so nothing reaches standard
// output; each loose entry only gets a line on standard error.
const std::string LOOSE_BASELINE =
    baseline_text({{"a.go", {{"gone", 20}, {"quiet", 20}, {"shrunk", 30}, {"small", 20}}}});
// Each line names the domain, here the root, and the key the baseline uses; the strict scenarios
// append their summary after a blank line.
const std::string LOOSE_MESSAGES =
    "root: a.go: gone is baselined at 20 but matched nothing in this scan\n"
    "root: a.go: quiet is baselined at 20 but is suppressed\n"
    "root: a.go: shrunk is baselined at 30 but scores 18\n"
    "root: a.go: small is baselined at 20 but scores 3, not over its threshold of 15\n";
// Ends the strict-baseline summary. Only the scenario whose sole failure is loose entries in a run
// over the root puts it straight after the count. The others place "once nothing else fails, "
// before it.
const std::string TIGHTEN =
    "tighten them with --write-baseline over the whole workspace, with this run's other flags\n";

// A workspace for writing baselines from runs narrowed by their paths. Scores: big 16
// (svc/api/a.go and top.go), deep 18, fixed 3, wide 17, lib 19.
const std::string ROOT_BASELINE = ".marlox-lint-baseline.json";
// Every entry of the api domain differs from the code: big is at 99 against 16, deep at 30 against
// 18, fixed at 25 while scoring 3, and gone for a z.go that does not exist. A write over
// svc/api/sub rewrites only that subtree. deep becomes 18, fixed is dropped as it is not over 15,
// and big and gone stay, giving 3 recorded findings.
const std::string NARROWED_API_BASELINE = baseline_text({{"a.go", {{"big", 99}}},
                                                         {"sub/c.go", {{"deep", 30}}},
                                                         {"sub/fixed.go", {{"fixed", 25}}},
                                                         {"z.go", {{"gone", 20}}}});
// b.go's entry names old though the file holds wide, and lib sits at 25 against a score of 19.
// Writing with ./svc/web/lib sets lib to 19 and leaves old, which that path did not reach.
const std::string NARROWED_WEB_BASELINE =
    baseline_text({{"b.go", {{"old", 40}}}, {"lib/l.go", {{"lib", 25}}}});
// Neither entry matches the code: other.go does not exist, and top.go holds big, not old. Naming
// top.go in a write replaces its entries with big at 16 and keeps other.go's x, so the root file
// records 2.
const std::string NARROWED_ROOT_BASELINE =
    baseline_text({{"other.go", {{"x", 30}}}, {"top.go", {{"old", 50}}}});
const std::vector<std::pair<std::string, std::string>> NARROWED_FILES = {
    {"marlox-lint.toml", DOMAINS_CONFIG},
    {"top.go", API_FILE},
    {"svc/api/a.go", API_FILE},
    {"svc/api/sub/c.go", go_file({go_func("deep", 18)})},
    {"svc/api/sub/fixed.go", go_file({go_func("fixed", 3)})},
    {"svc/web/b.go", WEB_FILE},
    {"svc/web/lib/l.go", go_file({go_func("lib", 19)})},
    {API_BASELINE, NARROWED_API_BASELINE},
    {WEB_BASELINE, NARROWED_WEB_BASELINE},
    {ROOT_BASELINE, NARROWED_ROOT_BASELINE}};

// Each Scenario lists the files to create, the arguments, the expected streams and status, and
// under after the files expected once the run ends, with nullopt for a file that must not exist.
class Baselines : public testing::TestWithParam<Scenario> {};

TEST_P(Baselines, SaysExactlyThis) {
  check_scenario(GetParam());
}

// When reading, a domain's own file keys from its directory and a --baseline file keys from the
// root. A unit scoring above its entry, 16 over 15, is a breach, and an unsupported version ends
// the run. Narrowing by --lang or a subdirectory leaves baselines unjudged. Writing replaces only
// what the run covered: --domain leaves other domains' files, --lang go keeps old.py, and --stdin
// replaces only its --stdin-path's entries. A file it would merge but cannot read stays unchanged,
// with status 1. Nothing over the threshold writes no file, yet empties one already present.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, Baselines,
    testing::Values(
        Scenario{.name = "each_domain_accepts_with_its_own_baseline",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE},
                           {API_BASELINE, baseline_text({{"a.go", {{"big", 16}}}})}},
                 .args = {},
                 .out = "  17  svc/web/b.go:3  wide\n",
                 .err = "\n1 unit(s) over the threshold, 1 accepted by a baseline\n",
                 .status = 1},
        Scenario{
            .name = "worsened_unit_is_a_breach",
            .files = {{"a.go", API_FILE},
                      {".marlox-lint-baseline.json", baseline_text({{"a.go", {{"big", 15}}}})}},
            .args = {},
            .out = "  16  a.go:3  big\n",
            .err = "\n1 unit(s) over the threshold\n",
            .status = 1},
        Scenario{.name = "workspace_baseline_keys_from_the_root",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE},
                           {"base.json", baseline_text({{"svc/api/a.go", {{"big", 16}}}})}},
                 .args = {"--baseline", "base.json"},
                 .out = "  17  svc/web/b.go:3  wide\n",
                 .err = "\n1 unit(s) over the threshold, 1 accepted by a baseline\n",
                 .status = 1},
        Scenario{.name = "unreadable_baseline_ends_the_run",
                 .files = {{"a.go", API_FILE},
                           {".marlox-lint-baseline.json", "{\"version\": 2, \"entries\": {}}"}},
                 .args = {},
                 .err = "{root}/.marlox-lint-baseline.json: baseline format version 2 is not "
                        "supported (expected 1); regenerate with --write-baseline\n",
                 .status = 1},
        Scenario{.name = "loose_entries_of_every_reason",
                 .files = {{"a.go", LOOSE_FILE}, {".marlox-lint-baseline.json", LOOSE_BASELINE}},
                 .args = {},
                 .err = LOOSE_MESSAGES},
        Scenario{.name = "strict_baseline_fails_on_loose_entries",
                 .files = {{"a.go", LOOSE_FILE}, {".marlox-lint-baseline.json", LOOSE_BASELINE}},
                 .args = {"--strict-baseline"},
                 .err = LOOSE_MESSAGES +
                        "\n4 entr(ies) of a strict baseline looser than the code; " + TIGHTEN,
                 .status = 1},
        Scenario{.name = "strict_baseline_with_breaches",
                 .files = {{"a.go", LOOSE_FILE},
                           {"b.go", API_FILE},
                           {".marlox-lint-baseline.json", LOOSE_BASELINE}},
                 .args = {"--strict-baseline"},
                 .out = "  16  b.go:3  big\n",
                 .err = LOOSE_MESSAGES +
                        "\n1 unit(s) over the threshold, 1 accepted by a baseline\n"
                        "4 entr(ies) of a strict baseline looser than the code; once nothing "
                        "else fails, " +
                        TIGHTEN,
                 .status = 1},
        Scenario{.name = "strict_domain_scanned_without_the_workspace_root",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/marlox-lint.toml", "strict-baseline = true\n"},
                           {"svc/api/a.go", API_FILE},
                           {API_BASELINE, baseline_text({{"a.go", {{"big", 16}, {"gone", 20}}}})}},
                 .args = {"svc/api"},
                 .err = "svc/api: a.go: gone is baselined at 20 but matched nothing in this "
                        "scan\n"
                        "\n1 entr(ies) of a strict baseline looser than the code; once nothing "
                        "else fails, " +
                        TIGHTEN,
                 .status = 1},
        Scenario{.name = "narrowed_run_judges_no_baseline",
                 .files = {{"a.go", LOOSE_FILE}, {".marlox-lint-baseline.json", LOOSE_BASELINE}},
                 .args = {"--strict-baseline", "--lang", "go"},
                 .err = "--strict-baseline: 1 baseline(s) not judged; only a scan of a whole "
                        "domain, without --stdin, --domain or --lang, judges its baseline\n"},
        Scenario{.name = "subdirectory_scan_judges_no_baseline",
                 .files = {{"src/a.go", go_file({go_func("small", 3)})},
                           {".marlox-lint-baseline.json",
                            baseline_text({{"src/a.go", {{"gone", 20}}}})}},
                 .args = {"--strict-baseline", "src"},
                 .err = "--strict-baseline: 1 baseline(s) not judged; only a scan of a whole "
                        "domain, without --stdin, --domain or --lang, judges its baseline\n"},
        Scenario{.name = "write_baseline_per_domain_even_with_breaches",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE}},
                 .args = {"--write-baseline"},
                 .out = "recorded 1 finding(s) in {root}/" + API_BASELINE +
                        "\nrecorded 1 finding(s) in {root}/" + WEB_BASELINE + "\n",
                 .after = {{API_BASELINE, baseline_text({{"a.go", {{"big", 16}}}})},
                           {WEB_BASELINE, baseline_text({{"b.go", {{"wide", 17}}}})},
                           {".marlox-lint-baseline.json", std::nullopt}}},
        Scenario{.name = "write_baseline_with_nothing_over",
                 .files = {{"a.go", go_file({go_func("f", 15)})}},
                 .args = {"--write-baseline"},
                 .out = "nothing above the threshold; no baseline written\n",
                 .after = {{".marlox-lint-baseline.json", std::nullopt}}},
        Scenario{.name = "write_baseline_empties_a_present_file",
                 .files = {{"a.go", go_file({go_func("f", 15)})},
                           {".marlox-lint-baseline.json", baseline_text({{"a.go", {{"f", 20}}}})}},
                 .args = {"--write-baseline"},
                 .out = "recorded 0 finding(s) in {root}/.marlox-lint-baseline.json\n",
                 .after = {{".marlox-lint-baseline.json", baseline_text({})}}},
        Scenario{.name = "write_workspace_baseline",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE}},
                 .args = {"--write-baseline", "--baseline", "out/base.json"},
                 .out = "recorded 2 finding(s) in out/base.json\n",
                 .after = {{"out/base.json", baseline_text({{"svc/api/a.go", {{"big", 16}}},
                                                            {"svc/web/b.go", {{"wide", 17}}}})}}},
        Scenario{.name = "write_baseline_for_one_domain_leaves_the_others",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE},
                           {API_BASELINE,
                            baseline_text({{"a.go", {{"big", 99}}}, {"z.go", {{"gone", 20}}}})},
                           {WEB_BASELINE, baseline_text({{"b.go", {{"old", 40}}}})}},
                 .args = {"--write-baseline", "--domain", "svc/api"},
                 .out = "recorded 1 finding(s) in {root}/" + API_BASELINE + "\n",
                 .after = {{API_BASELINE, baseline_text({{"a.go", {{"big", 16}}}})},
                           {WEB_BASELINE, baseline_text({{"b.go", {{"old", 40}}}})}}},
        Scenario{.name = "write_workspace_baseline_for_one_domain",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE},
                           {"base.json", baseline_text({{"svc/api/a.go", {{"big", 99}}},
                                                        {"svc/web/b.go", {{"wide", 30}}}})}},
                 .args = {"--write-baseline", "--baseline", "base.json", "--domain", "svc/api"},
                 .out = "recorded 2 finding(s) in base.json\n",
                 .after = {{"base.json", baseline_text({{"svc/api/a.go", {{"big", 16}}},
                                                        {"svc/web/b.go", {{"wide", 30}}}})}}},
        Scenario{.name = "write_baseline_for_one_language_keeps_the_others",
                 .files = {{"a.go", API_FILE},
                           {".marlox-lint-baseline.json",
                            baseline_text({{"a.go", {{"stale", 40}}}, {"old.py", {{"f", 30}}}})}},
                 .args = {"--write-baseline", "--lang", "go"},
                 .out = "recorded 2 finding(s) in {root}/.marlox-lint-baseline.json\n",
                 .after = {{".marlox-lint-baseline.json",
                            baseline_text({{"a.go", {{"big", 16}}}, {"old.py", {{"f", 30}}}})}}},
        Scenario{.name = "write_baseline_from_stdin_replaces_only_that_file",
                 .files = {{"a.go", API_FILE},
                           {".marlox-lint-baseline.json",
                            baseline_text({{"a.go", {{"big", 99}, {"gone", 20}}},
                                           {"b.go", {{"other", 20}}}})}},
                 .args = {"--write-baseline", "--stdin", "--stdin-path", "a.go"},
                 .out = "recorded 2 finding(s) in {root}/.marlox-lint-baseline.json\n",
                 .stdin_bytes = WEB_FILE,
                 .after = {{".marlox-lint-baseline.json",
                            baseline_text({{"a.go", {{"wide", 17}}}, {"b.go", {{"other", 20}}}})}}},
        Scenario{.name = "write_baseline_below_a_domain_keeps_the_rest_of_it",
                 .files = NARROWED_FILES,
                 .args = {"--write-baseline", "svc/api/sub"},
                 .out = "recorded 3 finding(s) in {root}/" + API_BASELINE + "\n",
                 .after = {{API_BASELINE, baseline_text({{"a.go", {{"big", 99}}},
                                                         {"sub/c.go", {{"deep", 18}}},
                                                         {"z.go", {{"gone", 20}}}})},
                           {WEB_BASELINE, NARROWED_WEB_BASELINE},
                           {ROOT_BASELINE, NARROWED_ROOT_BASELINE}}},
        Scenario{.name = "write_baseline_across_domains_keeps_what_the_paths_left_out",
                 .files = NARROWED_FILES,
                 .args = {"--write-baseline", "svc/api/sub", "./svc/web/lib", "top.go"},
                 .out = "recorded 2 finding(s) in {root}/" + ROOT_BASELINE +
                        "\nrecorded 3 finding(s) in {root}/" + API_BASELINE +
                        "\nrecorded 2 finding(s) in {root}/" + WEB_BASELINE + "\n",
                 .after = {{API_BASELINE, baseline_text({{"a.go", {{"big", 99}}},
                                                         {"sub/c.go", {{"deep", 18}}},
                                                         {"z.go", {{"gone", 20}}}})},
                           {WEB_BASELINE,
                            baseline_text({{"b.go", {{"old", 40}}}, {"lib/l.go", {{"lib", 19}}}})},
                           {ROOT_BASELINE, baseline_text({{"other.go", {{"x", 30}}},
                                                          {"top.go", {{"big", 16}}}})}}},
        Scenario{.name = "write_baseline_of_a_single_file",
                 .files = NARROWED_FILES,
                 .args = {"--write-baseline", "svc/api/a.go"},
                 .out = "recorded 4 finding(s) in {root}/" + API_BASELINE + "\n",
                 .after = {{API_BASELINE, baseline_text({{"a.go", {{"big", 16}}},
                                                         {"sub/c.go", {{"deep", 30}}},
                                                         {"sub/fixed.go", {{"fixed", 25}}},
                                                         {"z.go", {{"gone", 20}}}})},
                           {WEB_BASELINE, NARROWED_WEB_BASELINE},
                           {ROOT_BASELINE, NARROWED_ROOT_BASELINE}}},
        Scenario{.name = "write_baseline_of_a_domain_the_paths_never_reached",
                 .files = NARROWED_FILES,
                 .args = {"--write-baseline", "--domain", "svc/api", "svc/web"},
                 .out = "nothing above the threshold; no baseline written\n",
                 .after = {{API_BASELINE, NARROWED_API_BASELINE},
                           {WEB_BASELINE, NARROWED_WEB_BASELINE},
                           {ROOT_BASELINE, NARROWED_ROOT_BASELINE}}},
        Scenario{.name = "write_workspace_baseline_below_a_domain",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/a.go", API_FILE},
                           {"svc/web/b.go", WEB_FILE},
                           {"base.json", baseline_text({{"svc/api/a.go", {{"big", 99}}},
                                                        {"svc/api/gone.go", {{"g", 20}}},
                                                        {"svc/web/b.go", {{"wide", 30}}},
                                                        {"top.go", {{"old", 50}}}})}},
                 .args = {"--write-baseline", "--baseline", "base.json", "svc/api"},
                 .out = "recorded 3 finding(s) in base.json\n",
                 .after = {{"base.json", baseline_text({{"svc/api/a.go", {{"big", 16}}},
                                                        {"svc/web/b.go", {{"wide", 30}}},
                                                        {"top.go", {{"old", 50}}}})}}},
        Scenario{.name = "write_baseline_over_the_root_from_a_subdirectory",
                 .files = NARROWED_FILES,
                 .args = {"--write-baseline", "../.."},
                 .out = "recorded 1 finding(s) in {root}/" + ROOT_BASELINE +
                        "\nrecorded 2 finding(s) in {root}/" + API_BASELINE +
                        "\nrecorded 2 finding(s) in {root}/" + WEB_BASELINE + "\n",
                 .cwd = "svc/api",
                 .after = {{API_BASELINE,
                            baseline_text({{"a.go", {{"big", 16}}}, {"sub/c.go", {{"deep", 18}}}})},
                           {WEB_BASELINE,
                            baseline_text({{"b.go", {{"wide", 17}}}, {"lib/l.go", {{"lib", 19}}}})},
                           {ROOT_BASELINE, baseline_text({{"top.go", {{"big", 16}}}})}}},
        Scenario{.name = "write_baseline_keeps_an_unreadable_file_it_would_merge",
                 .files = {{"a.go", API_FILE}, {".marlox-lint-baseline.json", "not json"}},
                 .args = {"--write-baseline", "--lang", "go"},
                 .err = "{root}/.marlox-lint-baseline.json: [^\n]+\n",
                 .status = 1,
                 .after = {{".marlox-lint-baseline.json", "not json"}},
                 .err_is_pattern = true}),
    scenario_name);

// Keys do not depend on how the paths were typed: baselines written by a bare run at the
// root are judged alike from every form of the path that reaches the root, and only the
// shown paths differ.
TEST(Baselines, JudgedAlikeFromEveryFormOfTheRootPath) {
  // This check needs several runs over one workspace, one writing and the rest judging, so it
  // drives the linter directly rather than through a Scenario.
  ScratchDir dir;
  dir.write("marlox-lint.toml", DOMAINS_CONFIG);
  dir.write("top.go", API_FILE);
  dir.write("svc/api/a.go", API_FILE);
  dir.write("svc/api/b.go", WEB_FILE);
  // A bare run at the root writes a file for each domain with findings. The root's gets top.go's
  // big at 16, and svc/api's gets a.go's big at 16 and b.go's wide at 17. svc/web holds no files
  // and gets no baseline.
  const Outcome written = run_linter(Invocation{.args = {"--write-baseline"}, .cwd = dir.root()});
  // with_root puts the scratch directory's path where {root} appears. ASSERT stops here because
  // every later run is judged against these files.
  ASSERT_EQ(written.out, with_root("recorded 1 finding(s) in {root}/.marlox-lint-baseline.json\n"
                                   "recorded 2 finding(s) in {root}/" +
                                       API_BASELINE + "\n",
                                   dir.root()));
  // a.go worsens to 18, b.go's unit is renamed and simplified; top.go stays accepted.
  dir.write("svc/api/a.go", go_file({go_func("big", 18)}));
  dir.write("svc/api/b.go", go_file({go_func("narrow", 3)}));
  // The expected standard error is the same for every form: the loose entry is named by the
  // svc/api domain and its own key b.go wherever the run starts. The one accepted unit is top.go
  // at 16, and the strict count of one loose entry gives status 1.
  const std::string err =
      "svc/api: b.go: wide is baselined at 17 but matched nothing in this scan\n"
      "\n1 unit(s) over the threshold, 1 accepted by a baseline\n"
      "1 entr(ies) of a strict baseline looser than the code; once nothing else fails, " +
      TIGHTEN;

  // cwd is relative to the scratch root, args are the paths to scan, and shown is how the report
  // prints svc/api/a.go from that cwd.
  struct Form {
    std::string cwd;
    std::vector<std::string> args;
    std::string shown;  // how svc/api/a.go is shown
  };
  // Every form reaches the root: no path at all, "." and "./" from the root, ".." from svc,
  // "../../" from svc/api, and the absolute root from svc. The report keeps the typed prefix, so
  // "../../" shows ../../svc/api/a.go without a doubled slash and the absolute form shows an
  // absolute path.
  for (const Form& form : {Form{"", {}, "svc/api/a.go"}, Form{"", {"."}, "svc/api/a.go"},
                           Form{"", {"./"}, "svc/api/a.go"}, Form{"svc", {".."}, "../svc/api/a.go"},
                           Form{"svc/api", {"../../"}, "../../svc/api/a.go"},
                           Form{"svc", {dir.root().string()}, dir.root() / "svc/api/a.go"}}) {
    // Labels any failure with the form's cwd and first path, since every pass shares one set of
    // expectations.
    SCOPED_TRACE(form.cwd + " " + (form.args.empty() ? "" : form.args[0]));
    // --strict-baseline comes first and the path words follow it. Each run covers the whole
    // workspace, so unlike a subdirectory scan it judges the baselines, and the loose wide entry
    // fails it.
    Invocation invocation{.args = {"--strict-baseline"}, .cwd = dir.root() / form.cwd};
    invocation.args.insert(invocation.args.end(), form.args.begin(), form.args.end());
    const Outcome outcome = run_linter(invocation);
    // Only the path in the breach line changes from one form to the next.
    EXPECT_EQ(outcome.out, "  18  " + form.shown + ":3  big\n");
    EXPECT_EQ(outcome.err, err);
    EXPECT_EQ(outcome.status, 1);
  }
}

}  // namespace
}  // namespace marlox::e2e
