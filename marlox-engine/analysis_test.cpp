/*
 * Tests `decode` and `analyze_text`. `decode` is checked on valid text, which it leaves alone, and
 * on invalid byte sequences, each replaced by U+FFFD with one warning appended after those already
 * present. `RegionsOfGo` is a descriptor whose Go code sits in regions. It finds each region
 * string in the text and hands its byte and point range to the analysis. The tests then check that
 * regions are parsed separately, that their top-level records merge, that repeated names are
 * numbered across regions and where parse warnings are placed.
 */
#include "marlox-engine/analysis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "marlox-core/walk.h"
#include "marlox-lang-go/go.h"

namespace marlox {
namespace {

TEST(Decode, ValidTextIsUsedAsItIs) {
  std::vector<std::string> warnings;
  EXPECT_EQ(decode("package p // \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80", "a.go", warnings),
            std::nullopt);
  EXPECT_EQ(decode("", "a.go", warnings), std::nullopt);
  EXPECT_TRUE(warnings.empty());
}

// The cases follow the rule of replacing each maximal invalid subsequence: a valid but truncated
// prefix is one replacement, while bytes that cannot continue a sequence at that point (overlong,
// surrogate, above U+10FFFF) are replaced one by one; in the last case 0xC0 and 0xAF give two, the
// valid é stays, and the lone 0x80 gives a third.
TEST(Decode, ReplacesEachMaximalInvalidSubsequenceAndWarnsOnce) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"a\xff"
       "b",
       "a" + fffd + "b"},
      {"\xe2\x82"
       "x",
       fffd + "x"},                                     // truncated sequence: one replacement
      {"\xf0\x9f\x98", fffd},                           // truncated at the end
      {"\xe0\x80\x80", fffd + fffd + fffd},             // overlong
      {"\xed\xa0\x80", fffd + fffd + fffd},             // surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xc0\xaf\xc3\xa9\x80", fffd + fffd + "\xc3\xa9" + fffd},
  };
  for (const auto& c : cases) {
    // Starting with a warning already in the list shows that decode appends rather than replacing
    // the list.
    std::vector<std::string> warnings{"earlier"};
    EXPECT_EQ(decode(c.bytes, "src/x.go", warnings), c.text);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "earlier", "src/x.go: not valid UTF-8, undecodable bytes were replaced"}));
  }
}

// A Go "host" format whose code sits in regions, like script blocks of a page.
class RegionsOfGo final : public LanguageDescriptor {
 public:
  explicit RegionsOfGo(std::vector<std::string> regions, std::optional<std::string> warning)
      : regions_(std::move(regions)), warning_(std::move(warning)) {}

  // Extensions and editor languages are empty; the spec and compiled grammar are Go's, and
  // `extract` supplies the regions.
  std::string_view debug_name() const override { return "RegionsOfGo"; }
  const LanguageSpec& spec() const override { return go::SPEC; }
  ExtensionList extensions() const override { return {}; }
  const CompiledLanguage& compiled() const override { return go::GO.compiled(); }
  NameList editor_languages() const override { return {}; }
  std::string_view comment_opener() const override { return "//"; }

  // Each region is located by the first occurrence of its string; a string not in the text is
  // skipped, so the extraction may hold fewer regions than given, or none.
  std::optional<Extraction> extract(std::string_view text) const override {
    Extraction extraction;
    // The regions are parsed with Go's grammar, the same one `compiled()` returns.
    extraction.compiled = &go::GO.compiled();
    extraction.warning = warning_;
    for (const auto& region : regions_) {
      const std::size_t start = text.find(region);
      if (start == std::string_view::npos) continue;
      extraction.regions.push_back(range(text, start, start + region.size()));
    }
    return extraction;
  }

 private:
  // Turns a byte offset into a tree-sitter point: the row counts the newlines before it, and the
  // column is the bytes since the last newline, or the offset itself on the first line. For offset
  // 9 in "<page>\nvar", the text before is "<page>\nva", so the row is 1 and the column is 9 - 6 -
  // 1 = 2.
  static TSPoint point_at(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const auto row = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column =
        line_start == std::string_view::npos ? offset : offset - line_start - 1;
    return {row, static_cast<std::uint32_t>(column)};
  }
  // Byte offsets are narrowed to the 32 bits that TSRange holds; the test texts are small.
  static TSRange range(std::string_view text, std::size_t start, std::size_t end) {
    return {point_at(text, start), point_at(text, end), static_cast<std::uint32_t>(start),
            static_cast<std::uint32_t>(end)};
  }

  std::vector<std::string> regions_;
  std::optional<std::string> warning_;
};

TEST(AnalyzeText, ScoresEachRegionAndMergesTopLevelCode) {
  const std::string first =
      "var a = x && y || z\n"
      "var _ = register(func() {\n\tif q {\n\t}\n})\n";
  const std::string second =
      "// marlox-lint-ignore: wiring\n"
      "var b = p && q || r && s\n"
      "var _ = register(func() {})\n";
  // Text lines: 1 is "<page>", the first region fills 2–6, its closing tag is 7, the markup is 8,
  // the second region's marker comment is 10 and its code is 11–12. The markup line lies outside
  // both regions, so its brace is never parsed.
  const std::string text =
      "<page>\n" + first + "</page>\n<p>not { go</p>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, "regions were guessed");

  Parsers parsers;
  const TextAnalysis analysis = analyze_text(parsers, host, text, "web/page.x", {});
  EXPECT_EQ(analysis.warnings, (std::vector<std::string>{"web/page.x: regions were guessed"}));
  const std::vector<Unit>& units = analysis.units;
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].name, "register#0");
  EXPECT_EQ(units[0].line, 3u);
  EXPECT_EQ(units[0].score, 1u);
  // The merged top-level record stays where the first region put it.
  EXPECT_EQ(units[1].name, "<toplevel>");
  EXPECT_EQ(units[1].score, 5u);      // 2 + 3
  EXPECT_EQ(units[1].line, 2u);       // the first region's first line
  EXPECT_EQ(units[1].end_line, 12u);  // the later region's last line
  // The marker comment sits in the second region only; `merge_toplevel` copies the first marked
  // suppression onto the first record, so the reason reaches the merged unit.
  EXPECT_EQ(units[1].suppression.state, SuppressionState::Marked);
  EXPECT_EQ(units[1].suppression.reason, "wiring");
  // Both closures get the same name, and disambiguate runs once after the merge over all units, so
  // the second one continues as register#0~2 instead of restarting.
  EXPECT_EQ(units[2].name, "register#0~2");  // unique across regions
  EXPECT_EQ(units[2].line, 12u);

  // Without top-level scoring there is nothing to merge.
  EXPECT_EQ(analyze_text(parsers, host, text, "web/page.x", {.toplevel = false}).units.size(), 2u);
}

TEST(AnalyzeText, RepeatedNamesAreNumberedOnceAcrossRegionsInDocumentOrder) {
  const std::string first = "func init() {}\nfunc main() {}\nfunc init() {}\n";
  const std::string second = "func init() {}\nfunc _() {}\nfunc init() {}\n";
  const std::string text = "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, std::nullopt);

  Parsers parsers;
  const std::vector<Unit> units = analyze_text(parsers, host, text, "web/page.x", {}).units;
  std::vector<std::pair<std::string, std::uint32_t>> names;
  for (const Unit& unit : units) names.emplace_back(unit.name, unit.line);
  EXPECT_EQ(names,
            (std::vector<std::pair<std::string, std::uint32_t>>{
                {"init", 2}, {"main", 3}, {"init~2", 4}, {"init~3", 7}, {"_", 8}, {"init~4", 9}}));

  // A file of one region is named as a plain file would be.
  const RegionsOfGo single({second}, std::nullopt);
  std::vector<std::string> single_names;
  // With only the second region, found at the same place in the text, numbering starts fresh:
  // init, _, init~2.
  for (const Unit& unit : analyze_text(parsers, single, text, "web/page.x", {}).units) {
    single_names.push_back(unit.name);
  }
  EXPECT_EQ(single_names, (std::vector<std::string>{"init", "_", "init~2"}));
}

TEST(AnalyzeText, MergedTopLevelIsExplainedByEveryRegionInOrder) {
  const std::string first = "var a = x && y || z\nvar _ = register(func() {\n\tif q {\n\t}\n})\n";
  const std::string second = "var b = p && q || r && s\n";
  const std::string text = "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, std::nullopt);

  Parsers parsers;
  const std::vector<Unit> units =
      analyze_text(parsers, host, text, "web/page.x", {.explain = true}).units;
  ASSERT_EQ(units.size(), 2u);
  const auto place = [](const Increment& increment) {
    return std::to_string(increment.line) + ":" + std::to_string(increment.column) + " " +
           std::string(increment_kind_name(increment.kind)) + " " + increment.detail;
  };
  std::vector<std::string> places;
  for (const Increment& increment : units[0].increments) places.push_back(place(increment));
  EXPECT_EQ(places, std::vector<std::string>{"4:2 if "});
  places.clear();
  for (const Increment& increment : units[1].increments) places.push_back(place(increment));
  EXPECT_EQ(units[1].score, 5u);
  EXPECT_EQ(places,
            (std::vector<std::string>{"2:11 logical_sequence &&", "2:16 logical_sequence ||",
                                      "9:11 logical_sequence &&", "9:16 logical_sequence ||",
                                      "9:21 logical_sequence &&"}));
}

// Each region is its own parse, told apart from a whole file, at its place in the file.
TEST(AnalyzeText, RegionsThatTheParserCouldNotReadAreEachWarned) {
  const std::string first = "func f() {}\n";
  const std::string second = "func g() {\n\tx := @\n}\nfunc h() { @ }\n";
  const std::string third = "func k() {\n\t@\n}\n";
  const std::string text =
      "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n<page>\n" + third + "</page>\n";
  const RegionsOfGo host({first, second, third}, std::nullopt);

  Parsers parsers;
  const TextAnalysis analysis = analyze_text(parsers, host, text, "web/page.x", {});
  EXPECT_EQ(analysis.parse_warnings,
            (std::vector<ParseWarning>{{6, 2, 2, true}, {12, 2, 1, true}}));
  EXPECT_TRUE(analysis.warnings.empty());
  EXPECT_EQ(parse_warning_message(analysis.parse_warnings[1]),
            "the parser could not read the code here (1 place(s) in the script block); units "
            "from here on may be missing or scored with their neighbours");
}

// The extraction's warning is still reported when no region was found, and `analyze_extracted`
// returns no units before any parser is asked for.
TEST(AnalyzeText, ExtractionWithoutRegionsGivesOnlyItsWarning) {
  const RegionsOfGo empty({}, "no script block");
  Parsers parsers;
  const TextAnalysis analysis = analyze_text(parsers, empty, "<p>hi</p>", "x.page", {});
  EXPECT_TRUE(analysis.units.empty());
  EXPECT_EQ(analysis.warnings, (std::vector<std::string>{"x.page: no script block"}));
}

}  // namespace
}  // namespace marlox
