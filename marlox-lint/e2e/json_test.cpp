// The JSON report end to end: the exact document, and that it parses as JSON.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace marlox::e2e {
namespace {

// Fields of one expected finding, in the order the report prints them; `domain` defaults to
// `root`, the name units get when no domain holds them.
struct FindingText {
  std::string path;
  int line;
  int end_line;
  std::string name;
  int score;
  std::string domain = "root";
};

// An expected loose baseline entry. `domain`, `score` and `threshold` are pasted in raw, so they
// can be the bare JSON `null` or, for the domain, a name with its quotes.
struct LooseText {
  std::string domain;  // "null" or a quoted name
  std::string path;
  std::string unit;
  int recorded;
  std::string reason;
  std::string score = "null";
  std::string threshold = "null";
  bool strict = false;
};

// Writes one finding at the report's indentation, six spaces for keys inside a four-space object;
// `language` is always `go` because every fixture here is Go.
std::string finding_object(const FindingText& f) {
  return "    {\n      \"path\": \"" + f.path + "\",\n      \"line\": " + std::to_string(f.line) +
         ",\n      \"end_line\": " + std::to_string(f.end_line) + ",\n      \"name\": \"" + f.name +
         "\",\n      \"score\": " + std::to_string(f.score) +
         ",\n      \"language\": \"go\",\n      \"domain\": \"" + f.domain + "\"\n    }";
}

// The same for a loose entry; strings other than the raw fields are quoted here, and `strict`
// becomes a JSON boolean.
std::string loose_object(const LooseText& l) {
  return "    {\n      \"domain\": " + l.domain + ",\n      \"path\": \"" + l.path +
         "\",\n      \"unit\": \"" + l.unit +
         "\",\n      \"recorded\": " + std::to_string(l.recorded) + ",\n      \"reason\": \"" +
         l.reason + "\",\n      \"score\": " + l.score + ",\n      \"threshold\": " + l.threshold +
         ",\n      \"strict\": " + (l.strict ? "true" : "false") + "\n    }";
}

// An empty list is `[]` on one line; otherwise items are joined by a comma and newline, and the
// bracket closes at two spaces to match the top-level keys.
template <typename Item, typename Render>
std::string json_array(const std::vector<Item>& items, Render render) {
  if (items.empty()) return "[]";
  std::string text = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ",\n" : "") + render(items[i]);
  return text + "\n  ]";
}

// The thresholds the report lists: every language of the build, in byte order of the ids,
// at one figure, or Go at its own and the others at another.
struct Thresholds {
  // Not explicit, so a bare `15` converts and `document(15, ...)` reads as one figure for every
  // language, while `{10, 20}` picks the two-figure form.
  Thresholds(int all) : go(all), other(all) {}
  Thresholds(int go, int other) : go(go), other(other) {}
  int go;
  int other;
};

std::string thresholds_object(const Thresholds& t) {
  std::vector<std::string_view> ids = language_ids();
  // The order language_ids() returns is not relied on; sorting gives the byte order the report
  // uses.
  std::sort(ids.begin(), ids.end());
  std::string text = "{";
  for (std::string_view id : ids) {
    // `text` is just `{` before the first entry, so a size above one means a comma is due: the
    // first entry gets none and each later one does.
    text += std::string(text.size() > 1 ? "," : "") + "\n    \"" + std::string(id) +
            "\": " + std::to_string(id == "go" ? t.go : t.other);
  }
  return text + "\n  }";
}

// Keys come in the fixed order thresholds, breaches, findings, loose_entries, and the document
// ends with a newline.
std::string document(const Thresholds& thresholds, int breaches,
                     const std::vector<FindingText>& findings,
                     const std::vector<LooseText>& loose = {}) {
  return "{\n  \"thresholds\": " + thresholds_object(thresholds) +
         ",\n  \"breaches\": " + std::to_string(breaches) +
         ",\n  \"findings\": " + json_array(findings, finding_object) +
         ",\n  \"loose_entries\": " + json_array(loose, loose_object) + "\n}\n";
}

const std::string BIG_AND_SMALL =
    go_file({go_func("big", 16), go_func("small", 3)});  // big 3-20, small 22-26
const std::string DOMAINS_CONFIG = "domains = [\"svc/*\"]\n";
const std::string EIGHT = go_file({go_func("eight", 8)});  // eight 3-12

class JsonReport : public testing::TestWithParam<Scenario> {};

// Each instance checks one scenario's output, error and status through check_scenario.
TEST_P(JsonReport, WritesThisDocument) {
  // The text must match exactly; an error run leaves standard output empty, so only nonempty
  // output is also parsed as JSON.
  const Outcome outcome = check_scenario(GetParam());
  if (!outcome.out.empty()) {
    EXPECT_TRUE(nlohmann::json::accept(outcome.out)) << outcome.out;
  }
}

// `--over 20` then `--over go=10` leaves Go at 10 and the rest at 20, and small's 3 still stays
// under. A threshold of 7 from `svc/api` is listed when that domain is selected or is the only one
// scanned; with both domains the root's 15 is listed and `svc/web`'s 8 is not over it. Display
// paths keep the spelling typed from `svc`, and a `--baseline` file's loose entry has no domain.
// Under --strict-baseline, an entry baselined above its score and one not over its threshold fail
// the run.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, JsonReport,
    testing::Values(
        Scenario{.name = "clean_run",
                 .files = {{"a.go", go_file({go_func("small", 3)})}},
                 .args = {"--format", "json"},
                 .out = document(15, 0, {})},
        Scenario{.name = "all_lists_every_unit_and_counts_breaches",
                 .files = {{"a.go", BIG_AND_SMALL}},
                 .args = {"--format", "json", "--all"},
                 .out = document(15, 1, {{"a.go", 3, 20, "big", 16}, {"a.go", 22, 26, "small", 3}}),
                 .status = 1},
        Scenario{.name = "over_per_language_after_overall",
                 .files = {{"a.go", BIG_AND_SMALL}},
                 .args = {"--format", "json", "--over", "20", "--over", "go=10"},
                 .out = document({10, 20}, 1, {{"a.go", 3, 20, "big", 16}}),
                 .status = 1},
        Scenario{.name = "selected_domain_lists_its_thresholds",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/marlox-lint.toml", "threshold = 7\n"},
                           {"svc/api/a.go", EIGHT},
                           {"svc/web/b.go", EIGHT}},
                 .args = {"--format", "json", "--domain", "svc/api"},
                 .out = document(7, 1, {{"svc/api/a.go", 3, 12, "eight", 8, "svc/api"}}),
                 .status = 1},
        Scenario{.name = "two_domains_list_the_root_thresholds",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/marlox-lint.toml", "threshold = 7\n"},
                           {"svc/api/a.go", EIGHT},
                           {"svc/web/b.go", EIGHT}},
                 .args = {"--format", "json"},
                 .out = document(15, 1, {{"svc/api/a.go", 3, 12, "eight", 8, "svc/api"}}),
                 .status = 1},
        Scenario{.name = "the_only_scanned_domain_lists_its_thresholds",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/marlox-lint.toml", "threshold = 7\n"},
                           {"svc/api/a.go", EIGHT}},
                 .args = {"--format", "json", "svc/api"},
                 .out = document(7, 1, {{"svc/api/a.go", 3, 12, "eight", 8, "svc/api"}}),
                 .status = 1},
        Scenario{.name = "path_is_the_display_path",
                 .files = {{"marlox-lint.toml", DOMAINS_CONFIG},
                           {"svc/api/marlox-lint.toml", "threshold = 7\n"},
                           {"svc/api/a.go", EIGHT},
                           {"svc/web/b.go", EIGHT}},
                 .args = {"--format", "json", "--over", "7", "../svc/api", "{root}/svc/web"},
                 .out = document(7, 2,
                                 {{"{root}/svc/web/b.go", 3, 12, "eight", 8, "svc/web"},
                                  {"../svc/api/a.go", 3, 12, "eight", 8, "svc/api"}}),
                 .status = 1,
                 .cwd = "svc"},
        Scenario{.name = "workspace_baseline_loose_entry_has_no_domain",
                 .files = {{"a.go", BIG_AND_SMALL},
                           {"base.json", baseline_text({{"a.go", {{"big", 16}, {"gone", 20}}}})}},
                 .args = {"--format", "json", "--baseline", "base.json"},
                 .out = document(15, 0, {}, {{"null", "a.go", "gone", 20, "unmatched"}}),
                 .err = "baseline: a.go: gone is baselined at 20 but matched nothing in this "
                        "scan\n"},
        Scenario{.name = "loose_entries_carry_scores_and_thresholds",
                 .files = {{"a.go", BIG_AND_SMALL},
                           {".marlox-lint-baseline.json",
                            baseline_text({{"a.go", {{"big", 20}, {"small", 4}}}})}},
                 .args = {"--format", "json", "--strict-baseline"},
                 .out = document(15, 0, {},
                                 {{"\"root\"", "a.go", "big", 20, "lower", "16", "null", true},
                                  {"\"root\"", "a.go", "small", 4, "not_over_threshold", "3", "15",
                                   true}}),
                 .err = "root: a.go: big is baselined at 20 but scores 16\n"
                        "root: a.go: small is baselined at 4 but scores 3, not over its "
                        "threshold of 15\n",
                 .status = 1},
        Scenario{.name = "stdin_buffer_is_named_by_the_path_as_typed",
                 .files = {{"marlox-lint.toml", "threshold = 10\n"}},
                 .args = {"--format", "json", "--stdin", "--stdin-path", "./src/../buf.go"},
                 .out = "{\n  \"thresholds\": " + thresholds_object(10) +
                        ",\n  \"breaches\": 1,\n"
                        "  \"findings\": [\n" +
                        finding_object({"src/../buf.go", 3, 20, "big", 16}) +
                        "\n  ],\n  \"loose_entries\": []\n}\n",
                 .status = 1,
                 .stdin_bytes = go_file({go_func("big", 16)})},
        Scenario{.name = "run_error_leaves_standard_output_empty",
                 .files = {{"a.go", BIG_AND_SMALL}},
                 .args = {"--format", "json", "--domain", "nope"},
                 .err = "no domain named `nope`\n",
                 .status = 1}),
    scenario_name);

}  // namespace
}  // namespace marlox::e2e
