/*
 * Checks the HTML report from two sides: whole pages from `html_page`, searched for text that
 * could end an element, start markup or reach the network; and the data value from `html_data`,
 * read row by row at the positions `kFileColumns` and `kUnitColumns` name. Each test builds
 * findings with the shared test helpers and wraps them in `HtmlInputs` with a `Judge` over a test
 * workspace and its baselines. Source excerpts come from a `SourceReader` callback called per
 * finding; tests that pass none get no excerpts. The last test parses the page script's `F` and
 * `U` tables so the script and these column lists cannot drift apart.
 */
#include "marlox-report/html_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "marlox-engine/findings_for_test.h"
#include "marlox-report/html_assets.h"
#include "marlox-report/html_report_data.h"

namespace marlox {
namespace {

using marlox::testing::finding;
using Json = nlohmann::json;

// Shared empty baseline map for tests where no unit is accepted by a baseline.
const BaselineMap kNoBaselines;

// Builds the judge every test passes into `HtmlInputs`, always with false as its third argument.
Judge judge_of(const Workspace& workspace, const BaselineMap& baselines) {
  return Judge{workspace, baselines, false};
}

// Opening tag of the page's data block; `data_of` looks for it as literal text, so it must match
// the page's markup exactly, attribute order included.
constexpr std::string_view kDataStart = "<script type=\"application/json\" id=\"marlox-data\">";

// The data block of a page, parsed back.
Json data_of(const std::string& page) {
  // Takes the text between the data block's opening tag and the first `</script>` after it; this
  // relies on the escaped JSON never holding `</script>`, which `KeepsJsonInsideItsScriptElement`
  // checks.
  const std::size_t start = page.find(kDataStart);
  EXPECT_NE(start, std::string::npos);
  const std::size_t from = start + kDataStart.size();
  return Json::parse(page.substr(from, page.find("</script>", from) - from));
}

// Counts overlapping matches too: the search resumes one byte past each hit, so "aa" occurs twice
// in "aaa".
std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A source text whose every line says its number.
std::string numbered_lines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

SourceReader numbered_sources() {
  // Every finding reads the same 60-line text, more lines than any unit these tests place.
  return [](const Located&) -> std::optional<std::string> { return numbered_lines(60); };
}

// The five HTML-significant characters become entities, while multi-byte UTF-8 bytes pass through
// unchanged so non-ASCII names stay readable.
TEST(HtmlReport, EscapesTextForHtml) {
  EXPECT_EQ(html_escaped("<img src=x onerror='a(1)'>&\"q\""),
            "&lt;img src=x onerror=&#39;a(1)&#39;&gt;&amp;&quot;q&quot;");
  EXPECT_EQ(html_escaped("pl\xC3\xA4in"), "pl\xC3\xA4in");
}

TEST(HtmlReport, KeepsJsonInsideItsScriptElement) {
  struct Case {
    std::string_view json;
    std::string_view safe;
  };
  const Case cases[] = {
      {R"(["</script><script>alert(1)</script>"])",
       R"(["\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e"])"},
      {R"(["<!-- a & b -->"])", R"(["\u003c!-- a \u0026 b --\u003e"])"},
      {"[\"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c\"]",
       R"(["a\u2028b\u2029c"])"},
      // Other characters of those three bytes' neighbourhood stay as they are.
      {"[\"\xE2\x80\xA6\"]", "[\"\xE2\x80\xA6\"]"},
  };
  for (const Case& c : cases) {
    const std::string safe = script_safe_json(c.json);
    EXPECT_EQ(safe, c.safe);
    EXPECT_EQ(Json::parse(safe), Json::parse(c.json));
  }
}

// A name and path built to break out of markup: an image tag with a handler, a closing script tag,
// a comment opener and a U+2028; the page must hold none of them raw, yet the parsed data must
// give back the exact strings.
TEST(HtmlReport, HostileNamesStayData) {
  Workspace ws = testing::workspace();
  const std::string hostile = "<img src=x onerror=alert(1)></script><!--\xE2\x80\xA8";
  std::vector<Located> findings = {
      finding({.key = hostile + ".go", .name = hostile, .score = 30, .line = 3}),
  };
  const SourceReader source = [&](const Located&) -> std::optional<std::string> {
    return "package p\n\n// </script><script>alert(2)</script> <!--\nfunc x() {}\n";
  };
  bool all = false;
  const std::string page =
      html_page(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, source});
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  EXPECT_EQ(page.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(occurrences(page, "</script"), 2u);  // the data block's and the script's own
  const Json data = data_of(page);
  EXPECT_EQ(data["files"][0][0], hostile + ".go");
  EXPECT_EQ(data["listed"][0][3], hostile);
  EXPECT_EQ(data["sources"][0][1][0][1][2], "// </script><script>alert(2)</script> <!--");
}

// The style must not contain `</` and the script neither `</script` nor `<!--`, since either would
// cut its element short; the page must name no remote scheme and carry a `default-src 'none'`
// policy.
TEST(HtmlReport, AssetsCannotEndTheirElementsOrReachTheNetwork) {
  EXPECT_EQ(kHtmlStyle.find("</"), std::string_view::npos);
  EXPECT_EQ(kHtmlScript.find("</script"), std::string_view::npos);
  EXPECT_EQ(kHtmlScript.find("<!--"), std::string_view::npos);
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {finding({.name = "f", .score = 3})};
  bool all = false;
  const std::string page =
      html_page(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, {}});
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find("//cdn"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

// Breach, baseline, marker and under-threshold units; without `all` only the breach is
// listed, with it every unit, each with its status and note.
TEST(HtmlReport, ListsUnitsWithTheirStatus) {
  Workspace ws = testing::workspace({testing::domain("api", "/ws/api", 20)});
  std::vector<Located> findings = {
      finding({.key = "b.go", .name = "breach", .score = 40, .line = 10}),
      finding(
          {.key = "m.go", .name = "marked", .score = 30, .suppression = SuppressionState::Marked}),
      finding({.key = "a.go", .name = "accepted", .score = 25}),
      finding({.key = "u.go", .name = "under", .score = 18, .domain = 1, .display = "api/u.go"}),
  };
  BaselineMap baselines;
  const std::vector<const Located*> recorded = {&findings[2]};
  // Only `accepted` is recorded in domain 0's baseline, which makes it the baseline-accepted unit.
  baselines.emplace(0, Baseline::from_findings(recorded));
  bool all = false;
  // Without `all`, `listed` holds only the breach; `marked` also scores over 15 but its marker
  // keeps it out.
  Json data = html_data(HtmlInputs{findings, judge_of(ws, baselines), all, std::nullopt, {}});
  ASSERT_EQ(data["listed"].size(), 1u);
  EXPECT_EQ(data["listed"][0][3], "breach");

  all = true;
  data = html_data(HtmlInputs{findings, judge_of(ws, baselines), all, std::nullopt, {}});
  // Picked columns are name, score, limit, domain, status and note; status is 0 for the breach, 1
  // baselined, 2 marked, 3 under threshold, and `under` takes api's limit of 20 while the rest
  // take root's 15.
  const Json expected = Json::parse(R"([
    ["breach", 40, 15, 0, 0, ""],
    ["marked", 30, 15, 0, 2, "legacy"],
    ["accepted", 25, 15, 0, 1, "baselined at 25"],
    ["under", 18, 20, 1, 3, ""]])");
  Json got = Json::array();
  for (const Json& unit : data["listed"]) {
    got.push_back({unit[3], unit[4], unit[5], unit[7], unit[8], unit[9]});
  }
  EXPECT_EQ(got, expected);
  // Overview rows: name, units, breaches, by baseline, by marker.
  EXPECT_EQ(data["overview"]["languages"], Json::parse(R"([["go", 4, 1, 1, 1]])"));
  // `under` is api's only unit and sits below its limit, so api shows no breach; root's three
  // units split into one breach, one baselined and one marked.
  EXPECT_EQ(data["overview"]["domains"],
            Json::parse(R"([["api", 1, 0, 0, 0], ["root", 3, 1, 1, 1]])"));
  // Each score is paired with how many units have it, in rising order, against root's threshold of
  // 15.
  EXPECT_EQ(data["histogram"]["threshold"], 15);
  EXPECT_EQ(data["histogram"]["scores"], Json::parse("[[18, 1], [25, 1], [30, 1], [40, 1]]"));
}

// Files in path order, each sized by its last unit line and coloured by its worst unit
// against that unit's threshold.
TEST(HtmlReport, SummarizesFiles) {
  Workspace ws = testing::workspace({testing::domain("api", "/ws/api", 40)});
  std::vector<Located> findings = {
      finding({.key = "z.go",
               .name = "big",
               .score = 30,
               .domain = 1,
               .line = 50,
               .display = "api/z.go"}),
      finding({.key = "z.go",
               .name = "small",
               .score = 12,
               .domain = 1,
               .line = 2,
               .display = "api/z.go"}),
      finding({.key = "a.go", .name = "f", .score = 0, .line = 1}),
  };
  bool all = false;
  // A file's lines are its last unit's end, five below the start here (1 gives 6, 50 gives 55);
  // `total` adds the scores, 30 + 12 = 42, and z.go's worst 30 stays under api's 40, so it has no
  // breach.
  const Json data =
      html_data(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, {}});
  // path, language, lines, worst score, its threshold, total, units, breaches
  EXPECT_EQ(data["files"], Json::parse(R"([
    ["a.go", "go", 6, 0, 15, 0, 1, 0],
    ["api/z.go", "go", 55, 30, 40, 42, 2, 0]])"));
}

// Excerpts reach three lines either side of a listed unit: first (10-15) gives 7-18 and second
// (18-23) gives 15-26, which overlap into one 20-line segment from 7; far gives 37-48 alone;
// quiet, scoring 1, is not listed and gets none.
TEST(HtmlReport, SourceExcerptsCoverListedUnitsWithTheirIncrements) {
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {
      finding({.key = "a.go", .name = "first", .score = 20, .line = 10}),   // lines 10-15
      finding({.key = "a.go", .name = "second", .score = 18, .line = 18}),  // 18-23, joins
      finding({.key = "a.go", .name = "far", .score = 17, .line = 40}),     // 40-45
      finding({.key = "a.go", .name = "quiet", .score = 1, .line = 50}),    // not listed
  };
  // Each increment is line, column, increment, nesting, kind and detail; the listed row turns them
  // into [line, text] pairs, here naming the loop's nesting 2 but not the sequence's 0, and
  // putting the operator before "sequence".
  findings[0].unit.increments = {{12, 5, 3, 2, IncrementKind::Loop, ""},
                                 {13, 1, 1, 0, IncrementKind::LogicalSequence, "&&"}};
  bool all = false;
  const Json data = html_data(
      HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, numbered_sources()});
  EXPECT_EQ(data["listed"][0][10],
            Json::parse(R"json([[12, "+3 loop (nesting 2)"], [13, "+1 && sequence"]])json"));
  const Json& segments = data["sources"][0][1];
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0][0], 7);
  EXPECT_EQ(segments[0][1].size(), 20u);  // 7 to 26
  EXPECT_EQ(segments[0][1][0], "line 7");
  EXPECT_EQ(segments[1][0], 37);
  EXPECT_EQ(segments[1][1].back(), "line 48");
}

// A file whose excerpt is past the bound goes without a view; smaller ones still fit.
TEST(HtmlReport, SourceViewsStopAtTheirBound) {
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {
      finding({.key = "huge.go", .name = "f", .score = 40, .line = 1}),
      finding({.key = "small.go", .name = "g", .score = 30, .line = 1}),
  };
  // huge.go's text is one line of `kSourceBudget` bytes plus a newline, so its excerpt alone
  // passes the bound; it is left out and counted in `sourcesLeftOut`, while small.go, file index
  // 1, still gets a view.
  const SourceReader source = [](const Located& finding) -> std::optional<std::string> {
    if (finding.key == "small.go") return numbered_lines(10);
    return std::string(kSourceBudget, 'x') + "\n";
  };
  bool all = false;
  const Json data =
      html_data(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, source});
  ASSERT_EQ(data["sources"].size(), 1u);
  EXPECT_EQ(data["sources"][0][0], 1);  // small.go, after huge.go in path order
  EXPECT_EQ(data["sourcesLeftOut"], 1);
}

// With no reader the data has an empty `sources`, sets `standardInput`, and with no churn its
// `churn` member is null.
TEST(HtmlReport, NoSourceViewsWithoutAReader) {
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {finding({.name = "f", .score = 30})};
  bool all = false;
  const Json data =
      html_data(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, std::nullopt, {}});
  EXPECT_EQ(data["sources"], Json::array());
  EXPECT_EQ(data["standardInput"], true);
  EXPECT_EQ(data["churn"], nullptr);
}

// A file's weight is its total score times its commits: busy (10 + 5) x 9 = 135 ranks above calm
// 40 x 1 = 40; still.go has no commits and flat.go a total of zero, so neither appears despite
// flat's 30 commits. Rows are [file index, commits].
TEST(HtmlReport, RanksHotSpotsByScoreTimesCommits) {
  Workspace ws = testing::workspace();
  // Commit counts are keyed by absolute path, so the workspace and its root domain are put at /ws
  // for `/ws/busy.go` to match the finding `busy.go`.
  ws.root = "/ws";
  ws.domains[0].root = "/ws";
  std::vector<Located> findings = {
      finding({.key = "calm.go", .name = "f", .score = 40}),   // 40 x 1
      finding({.key = "busy.go", .name = "g", .score = 10}),   // 10 x 9
      finding({.key = "busy.go", .name = "h", .score = 5}),    // (10 + 5) x 9
      finding({.key = "still.go", .name = "k", .score = 50}),  // no commits
      finding({.key = "flat.go", .name = "m", .score = 0}),    // nothing to untangle
  };
  Churn churn;
  churn.newest = 1797201020;
  // `since` lies 365 days of seconds before `newest`; the data writes both as calendar dates.
  churn.since = churn.newest - 365 * 86400;
  churn.commits = {{"/ws/calm.go", 1}, {"/ws/busy.go", 9}, {"/ws/flat.go", 30}};
  bool all = false;
  const Json data = html_data(HtmlInputs{findings, judge_of(ws, kNoBaselines), all, churn, {}});
  // Files in path order: busy 0, calm 1, flat 2, still 3.
  EXPECT_EQ(data["churn"]["files"], Json::parse("[[0, 9], [1, 1]]"));
  EXPECT_EQ(data["churn"]["since"], "2025-12-13");
  EXPECT_EQ(data["churn"]["newest"], "2026-12-13");
}

// Two renders of the same inputs must match byte for byte, so the page may depend on nothing
// beyond its inputs.
TEST(HtmlReport, SamePageForTheSameRun) {
  Workspace ws = testing::workspace();
  std::vector<Located> findings = {finding({.key = "a.go", .name = "f", .score = 30}),
                                   finding({.key = "b.go", .name = "g", .score = 20})};
  const bool all = true;
  const Judge judge = judge_of(ws, kNoBaselines);
  const HtmlInputs inputs{findings, judge, all, std::nullopt, numbered_sources()};
  EXPECT_EQ(html_page(inputs), html_page(inputs));
}

// The script names the positions of the data's rows; its tables must list the columns the
// data is written with, in their order.
TEST(HtmlReport, TheScriptNamesTheDataColumnsInOrder) {
  const std::string script(kHtmlScript);
  // Parses `const NAME = { a: 0, b: 1 };` from the script: entries split on ", ", each value must
  // equal its position and the key before the colon is collected; the table must stay on one line
  // with exactly this spacing.
  const auto table = [&script](std::string_view name) {
    const std::string start = "const " + std::string(name) + " = { ";
    const std::size_t at = script.find(start);
    EXPECT_NE(at, std::string::npos) << name;
    const std::size_t end = script.find(" };", at);
    std::vector<std::string> names;
    std::string entries = script.substr(at + start.size(), end - at - start.size());
    for (std::size_t position = 0; !entries.empty(); ++position) {
      const std::size_t comma = entries.find(", ");
      const std::string entry = entries.substr(0, comma);
      EXPECT_EQ(entry.substr(entry.find(": ") + 2), std::to_string(position)) << entry;
      names.push_back(entry.substr(0, entry.find(':')));
      // The last entry has no following ", ", which empties `entries` and ends the loop.
      entries = comma == std::string::npos ? "" : entries.substr(comma + 2);
    }
    return names;
  };
  EXPECT_EQ(table("F"), std::vector<std::string>(kFileColumns.begin(), kFileColumns.end()));
  EXPECT_EQ(table("U"), std::vector<std::string>(kUnitColumns.begin(), kUnitColumns.end()));
}

}  // namespace
}  // namespace marlox
