// Extraction suggestions end to end: which runs carry them, in which formats, and that a
// run without --explain (or the HTML page) writes what it wrote before.

#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

using Json = nlohmann::ordered_json;

// walk scores 9; moving its loop leaves 1 and makes a function of 7. knot scores 3, and
// the only statement of its body is the whole body: nothing helps.
const std::string CODE =
    "package p\n"
    "\n"
    "func walk(n *Node, depth int) int {\n"
    "\tif n == nil {\n"
    "\t\treturn 0\n"
    "\t}\n"
    "\tfor _, c := range n.children {\n"
    "\t\tif c.ok && depth > 0 || c.root {\n"
    "\t\t\twalk(c, depth-1)\n"
    "\t\t} else if c.skip {\n"
    "\t\t\tcontinue\n"
    "\t\t} else {\n"
    "\t\t\tbreak\n"
    "\t\t}\n"
    "\t}\n"
    "\treturn 1\n"
    "}\n"
    "\n"
    "func knot(a, b, c bool) {\n"
    "\tif a && b || c {\n"
    "\t}\n"
    "}\n";

// The HTML page carries its data as JSON inside this script element; the test cuts the text
// between this opening tag and the next "</script>".
constexpr std::string_view kDataStart = R"(<script type="application/json" id="marlox-data">)";

// Rewrites a.go from CODE on every call and appends it as the last argument; args is taken by
// value, so the caller's list is left unchanged.
Outcome lint(ScratchDir& dir, std::vector<std::string> args) {
  dir.write("a.go", CODE);
  args.emplace_back("a.go");
  return run_linter({.args = std::move(args), .cwd = dir.root()});
}

Json findings_of(const Outcome& outcome) {
  EXPECT_TRUE(Json::accept(outcome.out)) << outcome.out;
  return Json::parse(outcome.out, nullptr, false)["findings"];
}

TEST(Extraction, TextListsThemUnderTheIncrementsOfEachUnitOverItsThreshold) {
  ScratchDir dir;
  // With --over 2 both walk (9) and knot (3) are over, so status is 1; walk gets a suggestion
  // after its last increment, and knot gets the "no single extraction" line at the very end.
  const Outcome outcome = lint(dir, {"--explain", "--all", "--over", "2"});
  EXPECT_EQ(outcome.status, 1);
  const std::string& out = outcome.out;
  EXPECT_NE(out.find("        +1  a.go:12:5  else\n"
                     "      extract lines 7-15 (the loop at 7): this unit 1, new function 7\n"
                     "   3  a.go:19  knot\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(
      out.ends_with("        +1  a.go:20:12  || sequence\n"
                    "      no single extraction brings both scores below this one\n"))
      << out;

  // A unit not over its threshold gets none, even with --all.
  const std::string under = lint(dir, {"--explain", "--all", "--over", "9"}).out;
  EXPECT_EQ(under.find("extract"), std::string::npos) << under;
}

TEST(Extraction, JsonCarriesThemWithTheIncrementsOnEachFindingOverItsThreshold) {
  ScratchDir dir;
  const Json explained =
      findings_of(lint(dir, {"--explain", "--all", "--over", "3", "--format", "json"}));
  // walk comes first; knot at 3 is listed only because of --all and is not over 3, so it has no
  // extractions key at all.
  ASSERT_EQ(explained.size(), 2u);
  EXPECT_EQ(explained[0]["name"], "walk");
  EXPECT_EQ(explained[0]["extractions"],
            Json::parse(R"([{"start_line": 7, "end_line": 15, "score_after": 1,
                              "extracted_score": 7}])"));
  EXPECT_EQ(explained[1]["name"], "knot");
  EXPECT_FALSE(explained[1].contains("extractions")) << "3 is not over 3";

  // Without --all, over 2 lists both units; knot is over, so it gets extractions, but as an empty
  // array, which is distinct from the key being absent.
  const Json none = findings_of(lint(dir, {"--explain", "--over", "2", "--format", "json"}));
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[1]["extractions"], Json::array()) << "over, but nothing helps";

  // Without --explain no finding carries extractions, even those over the threshold.
  const Json plain = findings_of(lint(dir, {"--all", "--over", "3", "--format", "json"}));
  for (const Json& finding : plain) EXPECT_FALSE(finding.contains("extractions")) << finding;
}

TEST(Extraction, HtmlPageMarksTheBlockOfEachUnitOverItsThreshold) {
  ScratchDir dir;
  const std::string page = lint(dir, {"--format", "html", "--all", "--over", "3"}).out;
  const std::size_t start = page.find(kDataStart);
  ASSERT_NE(start, std::string::npos);
  const std::size_t from = start + kDataStart.size();
  // Starts right after the opening tag and takes everything up to the first "</script>" after it.
  const Json data = Json::parse(page.substr(from, page.find("</script>", from) - from));
  ASSERT_EQ(data["listed"].size(), 2u);
  EXPECT_EQ(data["listed"][0][3], "walk");
  // Column 3 of each listed row is the unit's name and column 11 its marked blocks, each as [start
  // line, end line, suggestion text].
  EXPECT_EQ(data["listed"][0][11],
            Json::parse(
                R"([[7, 15, "extract lines 7-15 (the loop at 7): this unit 1, new function 7"]])"));
  EXPECT_EQ(data["listed"][1][11], Json::array()) << "knot is not over its threshold";
}

}  // namespace
}  // namespace marlox::e2e
