/*
 * Checks the JSON report's exact text and its content: the two-space layout of a clean run and of
 * a run with findings and loose entries, which findings `--all` adds while the breach count stays,
 * and which characters get escaped. `report` assembles `RunResults` around the given findings,
 * judge and loose entries, writes them with `json_format`, expects no error and returns the text.
 * `thresholds_text` rebuilds the expected thresholds object from the registered languages, so the
 * layout tests hold whatever languages are registered.
 */
#include "marlox-report/json_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "marlox-engine/findings_for_test.h"
#include "marlox-engine/registry.h"

namespace marlox {
namespace {

using marlox::testing::finding;

std::string report(const std::vector<Located>& findings, std::size_t breaches,
                   const ReportOptions& options, const Workspace& workspace,
                   const BaselineMap& baselines, std::size_t reported_domain,
                   const std::vector<ReportedLooseEntry>& loose) {
  // The breach count is passed in rather than computed, so each test sets it; with no unused
  // markers the layouts have no `unused_markers` member.
  const Judge judge{workspace, baselines, false};
  const RunNotes notes;
  const RunResults results{findings,        judge, loose, nullptr,     breaches,
                           reported_domain, notes, {},    std::nullopt};
  StringSink out;
  // `write` returns an error code; a false one means the whole report reached the sink.
  EXPECT_FALSE(json_format().write(results, options, out));
  return out.take();
}

// The thresholds member as the report must print it for `threshold`, with `php` at `php`.
std::string thresholds_text(std::uint32_t threshold, std::uint32_t php) {
  std::vector<std::string_view> ids = language_ids();
  std::sort(ids.begin(), ids.end());
  std::string text;
  for (std::string_view id : ids) {
    // Entries are indented four spaces and joined by a comma and newline; with no languages
    // registered the object prints as `{}`.
    if (!text.empty()) text += ",\n";
    text += "    \"" + std::string(id) + "\": " + std::to_string(id == "php" ? php : threshold);
  }
  return text.empty() ? "{}" : "{\n" + text + "\n  }";
}

// With nothing found, both arrays are written empty and every language shows the root default of
// 15.
TEST(JsonReport, CleanRunLayout) {
  Workspace ws = testing::workspace();
  EXPECT_EQ(report({}, 0, ReportOptions{}, ws, {}, 0, {}),
            "{\n  \"thresholds\": " + thresholds_text(15, 15) +
                ",\n  \"breaches\": 0,\n  \"findings\": [],\n  \"loose_entries\": []\n}\n");
}

TEST(JsonReport, FindingsAndLooseEntriesLayout) {
  // The report is for domain 1, whose threshold is 20 with php overridden to 10, so thresholds
  // print 20 everywhere but php; `tiny` scores 3 and is no breach, so only `Server::Run` is
  // listed, named with its container.
  Workspace ws = testing::workspace({testing::domain("api", "/ws/api", 20)});
  ws.domains[1].thresholds["php"] = 10;
  std::vector<Located> findings = {
      finding({.key = "s.go",
               .name = "Run",
               .score = 30,
               .container = "Server",
               .domain = 1,
               .line = 7,
               .display = "api/s.go"}),
      finding({.key = "t.go", .name = "tiny", .score = 3}),
  };
  // The second loose entry has no domain, score or threshold, and each prints as null.
  std::vector<ReportedLooseEntry> loose = {
      {"api", "a.go", "f", 20, LooseReason::not_over_threshold, 14, 20, true, "/ws/api/b.json"},
      {std::nullopt, "b.go", "g", 9, LooseReason::unmatched, {}, {}, false, "b.json"},
  };
  EXPECT_EQ(report(findings, 1, ReportOptions{}, ws, {}, 1, loose),
            "{\n  \"thresholds\": " + thresholds_text(20, 10) +
                ",\n"
                "  \"breaches\": 1,\n"
                "  \"findings\": [\n"
                "    {\n"
                "      \"path\": \"api/s.go\",\n"
                "      \"line\": 7,\n"
                "      \"end_line\": 12,\n"
                "      \"name\": \"Server::Run\",\n"
                "      \"score\": 30,\n"
                "      \"language\": \"go\",\n"
                "      \"domain\": \"api\"\n"
                "    }\n"
                "  ],\n"
                "  \"loose_entries\": [\n"
                "    {\n"
                "      \"domain\": \"api\",\n"
                "      \"path\": \"a.go\",\n"
                "      \"unit\": \"f\",\n"
                "      \"recorded\": 20,\n"
                "      \"reason\": \"not_over_threshold\",\n"
                "      \"score\": 14,\n"
                "      \"threshold\": 20,\n"
                "      \"strict\": true\n"
                "    },\n"
                "    {\n"
                "      \"domain\": null,\n"
                "      \"path\": \"b.go\",\n"
                "      \"unit\": \"g\",\n"
                "      \"recorded\": 9,\n"
                "      \"reason\": \"unmatched\",\n"
                "      \"score\": null,\n"
                "      \"threshold\": null,\n"
                "      \"strict\": false\n"
                "    }\n"
                "  ]\n"
                "}\n");
}

TEST(JsonReport, AllListsEveryFindingWhileBreachesCountsBreaches) {
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {
      finding({.name = "accepted", .score = 30}),
      finding({.name = "breach", .score = 20}),
      finding({.name = "under", .score = 2}),
  };
  // `accepted` is recorded at 30 in the root baseline and `under` is below 15, so only `breach`
  // counts; the count stays 1 in both runs.
  BaselineMap baselines;
  baselines[0].entries["a.go"] = {{"accepted", 30}};
  auto names = [&](const ReportOptions& options) {
    auto document = nlohmann::json::parse(report(findings, 1, options, ws, baselines, 0, {}));
    std::vector<std::string> out;
    for (const auto& f : document["findings"]) out.push_back(f["name"]);
    EXPECT_EQ(document["breaches"], 1);
    return out;
  };
  ReportOptions all;
  all.all = true;
  EXPECT_EQ(names(ReportOptions{}), std::vector<std::string>{"breach"});
  EXPECT_EQ(names(all), (std::vector<std::string>{"accepted", "breach", "under"}));
}

TEST(JsonReport, StringsAreEscapedOnlyWhereJsonNeedsIt) {
  Workspace ws = testing::workspace();
  ws.domains[0].name = "d\"om";
  std::string path = "dir\\\"x\"/caf\xC3\xA9\x01\t.go";
  std::vector<Located> findings = {finding({.key = path, .name = "\xE5\x90\x8D", .score = 40})};
  std::string out = report(findings, 1, ReportOptions{}, ws, {}, 0, {});
  EXPECT_NE(out.find(R"("path": "dir\\\"x\"/café\u0001\t.go")"), std::string::npos) << out;
  EXPECT_NE(out.find("\"name\": \"\xE5\x90\x8D\""), std::string::npos) << out;
  auto document = nlohmann::json::parse(out);
  EXPECT_EQ(document["findings"][0]["path"], path);
  EXPECT_EQ(document["findings"][0]["domain"], "d\"om");
}

}  // namespace
}  // namespace marlox
