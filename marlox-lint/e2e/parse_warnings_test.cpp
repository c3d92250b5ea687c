// Code the parser could not read, end to end: one warning per file (per script block of a
// Vue file) at its first place, in every format, with the other scan warnings in job
// order; the exit status stays what the findings make it; a domain or a run may keep quiet.

#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

// The `@` at 4:9 is no Go; b.go reads cleanly.
const std::string BROKEN = "package p\n\nfunc f() {\n\tif x { @ }\n}\n";
// With a score of 2, g stays under the threshold of 15 that the JSON scenario expects for every
// language, so b.go adds no finding and no warning to the runs that read FILES.
const std::string CLEAN = go_file({go_func("g", 2)});
// Undecodable bytes on line 2 and two places, the first at 5:9.
const std::string BROKEN_TWICE_UNDECODABLE =
    "package p\n// \xff\n\nfunc f() {\n\tif x { @ }\n}\n\nfunc g() { @ }\n";
// Two script blocks, the second unreadable at 6:11.
const std::string COMPONENT =
    "<template><p/></template>\n<script>\nexport default { methods: { f() { if (a) {} } } }\n"
    "</script>\n<script setup lang=\"ts\">\nconst x = @\nfunction h() {}\n</script>\n";

// Every parse warning ends with this text, whatever the count or the place.
const std::string TAIL = "; units from here on may be missing or scored with their neighbours";
// The count covers the whole file, and the warning stands at the first place only.
const std::string IN_A = "the parser could not read the code here (1 place(s) in the file)" + TAIL;
// d.go has two unreadable places, 5:9 and the `@` in g, so the count is 2, yet WARNINGS holds a
// single d.go line at 5:9.
const std::string IN_D = "the parser could not read the code here (2 place(s) in the file)" + TAIL;
// For a Vue file the count is per script block. The first block of C.vue reads cleanly, so only
// the second block warns.
const std::string IN_C =
    "the parser could not read the code here (1 place(s) in the script block)" + TAIL;
const std::string WARNINGS = "a.go:4:9: " + IN_A + "\n" +
                             "d.go: not valid UTF-8, undecodable bytes were replaced\n" +
                             "d.go:5:9: " + IN_D + "\n" + "C.vue:6:11: " + IN_C + "\n";
// The clean b.go sits between broken files, which shows that a file without faults leaves no gap
// or line in the output.
const std::vector<std::pair<std::string, std::string>> FILES = {
    {"a.go", BROKEN}, {"b.go", CLEAN}, {"d.go", BROKEN_TWICE_UNDECODABLE}, {"C.vue", COMPONENT}};

// Builds the expected "thresholds" object of the JSON report, with every language id of the build
// mapped to 15 and indented to sit at depth one. For ids go and ts it yields "{\n    \"go\": 15,\n
// \"ts\": 15\n  }".
std::string json_thresholds() {
  std::vector<std::string_view> ids = language_ids();
  // The expected object lists the ids in sorted order, whatever order language_ids returns them
  // in.
  std::sort(ids.begin(), ids.end());
  std::string text = "{";
  for (std::string_view id : ids) {
    // text is just "{" before the first entry, so only later entries get a leading comma.
    text += std::string(text.size() > 1 ? "," : "") + "\n    \"" + std::string(id) + "\": 15";
  }
  return text + "\n  }";
}

// Runs one test per Scenario below, each named by scenario_name.
class ParseWarnings : public testing::TestWithParam<Scenario> {};

TEST_P(ParseWarnings, SaysExactlyThis) {
  check_scenario(GetParam());
}

// The stdin scenario shows that a leading "./" of --stdin-path is dropped from the shown path. The
// configuration scenarios show that parse-warnings = false silences only the domain that sets it,
// or the whole run when set at the root.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ParseWarnings,
    testing::Values(
        // Many workers, one order: that of the paths.
        Scenario{.name = "text_warns_in_job_order",
                 .files = FILES,
                 .args = {"-j", "4", "a.go", "b.go", "d.go", "C.vue"},
                 .err = WARNINGS},
        Scenario{.name = "exit_status_follows_the_findings",
                 .files = {{"a.go", go_file({go_func("big", 16)}) + "\nvar x = @\n"}},
                 .out = "  16  a.go:3  big\n",
                 .err = "a.go:22:1: " + IN_A + "\n\n1 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "json_keeps_them_on_standard_error",
                 .files = FILES,
                 .args = {"--format", "json", "-j", "4", "a.go", "b.go", "d.go", "C.vue"},
                 .out = "{\n  \"thresholds\": " + json_thresholds() +
                        ",\n  \"breaches\": 0,\n  \"findings\": [],\n  \"loose_entries\": []\n}\n",
                 .err = WARNINGS},
        Scenario{.name = "github_annotates_the_place",
                 .files = FILES,
                 .args = {"--format", "github", "a.go", "b.go", "d.go", "C.vue"},
                 .err = "::warning file=a.go,line=4,col=9,title=marlox-lint::a.go:4:9: " + IN_A +
                        "\nd.go: not valid UTF-8, undecodable bytes were replaced\n"
                        "::warning file=d.go,line=5,col=9,title=marlox-lint::d.go:5:9: " +
                        IN_D +
                        "\n::warning file=C.vue,line=6,col=11,title=marlox-lint::C.vue:6:11: " +
                        IN_C + "\n"},
        Scenario{.name = "stdin_buffer",
                 .args = {"--stdin", "--stdin-path", "./src/x.go"},
                 .err = "src/x.go:4:9: " + IN_A + "\n",
                 .stdin_bytes = BROKEN},
        Scenario{.name = "option_keeps_quiet",
                 .files = FILES,
                 .args = {"--no-parse-warnings", "a.go", "b.go", "d.go", "C.vue"},
                 .err = "d.go: not valid UTF-8, undecodable bytes were replaced\n"},
        Scenario{.name = "option_keeps_stdin_quiet",
                 .args = {"--stdin", "--stdin-path", "x.go", "--no-parse-warnings"},
                 .stdin_bytes = BROKEN},
        Scenario{.name = "configuration_key_keeps_one_domain_quiet",
                 .files = {{"marlox-lint.toml", "domains = [\"svc/*\"]\n"},
                           {"svc/quiet/marlox-lint.toml", "parse-warnings = false\n"},
                           {"svc/quiet/a.go", BROKEN},
                           {"svc/loud/a.go", BROKEN}},
                 .args = {"svc/quiet", "svc/loud"},
                 .err = "svc/loud/a.go:4:9: " + IN_A + "\n"},
        Scenario{.name = "configuration_key_at_the_root",
                 .files = {{"marlox-lint.toml", "parse-warnings = false\n"}, {"a.go", BROKEN}}}),
    scenario_name);

}  // namespace
}  // namespace marlox::e2e
