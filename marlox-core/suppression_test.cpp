/*
 * Checks how suppression markers are read and placed, on Go sources parsed with the linked
 * grammar. Single comments go through parse_suppression and to_suppression. Whole files go through
 * analyze, to see which comment a function or the top-level code takes up. Markers that nothing
 * took up come back as strays. Each case parses its own fresh source, so no tree or state is
 * shared between cases.
 */
#include "marlox-core/suppression.h"

#include <gtest/gtest.h>

#include <array>

#include "marlox-core/collect.h"
#include "marlox-core/minimal_hooks_testing.h"
#include "marlox-lang-go/go_testing.h"

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox {
namespace {

TEST(ParseSuppression, MarkerAndReason) {
  struct Case {
    std::string comment;
    Suppression expected;
  };
  const Suppression none{};
  const Suppression no_reason{SuppressionState::MarkedWithoutReason, ""};
  auto reason = [](const char* text) { return Suppression{SuppressionState::Marked, text}; };
  const Case cases[] = {
      {"// marlox-lint-ignore: too many cases", reason("too many cases")},
      {"/* marlox-lint-ignore: legacy */", reason("legacy")},
      {"/* marlox-lint-ignore: first line\r\n   second line */", reason("first line")},
      {"/* marlox-lint-ignore:\n reason on the next line */", no_reason},
      {"// TODO marlox-lint-ignore:x", reason("x")},
      {"// marlox-lint-ignore: \xE3\x80\x80spaced\xC2\xA0", reason("spaced")},
      {"// marlox-lint-ignore: a */ b */*/", reason("a */ b")},
      {"// marlox-lint-ignore:   ", no_reason},
      {"/* marlox-lint-ignore:*/", no_reason},
      {"// marlox-lint-ignore because", no_reason},
      {"// marlox-lint-ignore-next: x", no_reason},
      {"// marlox-lint-ignore", no_reason},
      {"// marlox-lint-ignore marlox-lint-ignore: second", no_reason},  // the first one counts
      {"// MARLOX-LINT-IGNORE: shouting", none},
      {"// marlox-lint-ignor: typo", none},
      {"// marlox-lint-ignore: \xFF", none},  // not UTF-8: no marker at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // The package clause makes the text a valid Go file, so the comment parses as its own node
    // after it.
    const std::string source = "package p\n\n" + c.comment + "\n";
    const auto tree = go::testing::parse(source);
    const TSNode comment = go::testing::find_kind(ts_tree_root_node(tree.get()), "comment");
    ASSERT_FALSE(ts_node_is_null(comment));
    const std::optional<SuppressionHit> hit = parse_suppression(comment, source);
    EXPECT_EQ(to_suppression(hit), c.expected);
    // The hit names its comment by node id, which is what the used-comment sets compare against.
    if (hit) {
      EXPECT_EQ(hit->comment, comment.id);
    }
  }
}

TEST(FindSuppression, CommentsAboveDecorationsAndPreambles) {
  // Imports stand in for decorations here, as Go has none.
  static constexpr std::array<std::string_view, 1> kImports = {"import_declaration"};
  // search_before passes over decorations and unmarked comments. Going up from f, it skips import
  // "b", then "// plain" (it does not trail code on its row), then import "a", and reaches the
  // marker.
  LanguageSpec spec = testing::minimal_spec();
  spec.decorations = kImports;
  auto result = compile(spec, tree_sitter_go());
  const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source =
      "package p\n\n// marlox-lint-ignore: above the decoration\nimport \"a\"\n// plain\nimport "
      "\"b\"\nfunc f() { if a {} }\n";
  const auto tree = go::testing::parse(source, compiled);
  const auto units = analyze(tree.get(), source, compiled, true);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].suppression, (Suppression{SuppressionState::Marked, "above the decoration"}));

  // The same comment marks the top-level code only when no unit used it.
  const std::string toplevel =
      "package p\n\n// marlox-lint-ignore: head\nimport \"a\"\nvar x = a && b\n";
  // Here the Go spec's own table is used. The marker sits at the file head, after the package
  // clause, and no unit uses it, so the scored top-level code (`a && b`) takes it.
  const auto top_tree = go::testing::parse(toplevel, go::GO.compiled());
  const auto top_units = analyze(top_tree.get(), toplevel, go::GO.compiled(), true);
  ASSERT_EQ(top_units.size(), 1u);
  EXPECT_EQ(top_units[0].suppression, (Suppression{SuppressionState::Marked, "head"}));
}

TEST(FindSuppression, MarkerOnTheDeclarationRowInsideTheAnchor) {
  const std::string source =
      "package p\n\nfunc f(a int, /* marlox-lint-ignore: in the parameters */ b int) {\n}\n";
  const auto tree = go::testing::parse(source);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSNode function = go::testing::find_kind(root, "function_declaration");
  const CompiledLanguage& compiled = go::GO.compiled();
  // Rows are zero-based, so row 2 is the func line. Row 1 precedes the function's start, so the
  // search returns at once. Row 3 holds only the closing brace.
  const auto hit = find_marker_on_row(function, 2, source, compiled);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->reason, "in the parameters");
  EXPECT_FALSE(find_marker_on_row(function, 1, source, compiled));
  EXPECT_FALSE(find_marker_on_row(function, 3, source, compiled));
}

// The markers of a Go source that no unit took up, with or without top-level scoring.
std::vector<StrayMarker> strays_of(const std::string& source, bool toplevel = true) {
  // Stray markers are collected through the out-pointer while analyze runs.
  const auto tree = go::testing::parse(source);
  std::vector<StrayMarker> strays;
  analyze(tree.get(), source, go::GO.compiled(), toplevel, false, &strays);
  return strays;
}

TEST(FindStrayMarkers, OnlyMarkerCommentsThatNoUnitTookUp) {
  auto stray = [](std::uint32_t line, std::optional<std::string> reason) {
    return StrayMarker{line, std::move(reason)};
  };
  // The farther of two markers above a function is not the one it uses; a marker inside a
  // body marks nothing; one in a string is no comment; a reasonless one still counts.
  const std::string source =
      "package p\n\n"
      "// marlox-lint-ignore: farther\n"
      "// marlox-lint-ignore: nearer\n"
      "func f() {\n"
      "\t// marlox-lint-ignore: inside\n"
      "\t_ = \"marlox-lint-ignore: in a string\"\n"
      "}\n"
      "/* marlox-lint-ignore */ // marlox-lint-ignore: second on the line\n";
  EXPECT_EQ(strays_of(source),
            (std::vector<StrayMarker>{stray(3, "farther"), stray(6, "inside"),
                                      stray(9, std::nullopt), stray(9, "second on the line")}));
  // With no marker text in the source, the substring search finds nothing and no tree lookup
  // happens.
  EXPECT_TRUE(strays_of("package p\n\nfunc f() {}\n").empty());
}

TEST(FindStrayMarkers, TheHeadMarkerBelongsToScoredTopLevelCode) {
  const std::string scored = "package p\n\n// marlox-lint-ignore: head\nvar x = a && b\n";
  // `a && b` gives the top-level code a score, so the head marker is used and nothing is stray.
  EXPECT_TRUE(strays_of(scored).empty());
  // Without top-level scoring, or with nothing to score there, no unit takes it up.
  EXPECT_EQ(strays_of(scored, false), (std::vector<StrayMarker>{{3, "head"}}));
  // `var x = 1` gives the top level nothing to score, so the head marker stays stray.
  EXPECT_EQ(strays_of("package p\n\n// marlox-lint-ignore: head\nvar x = 1\n"),
            (std::vector<StrayMarker>{{3, "head"}}));
}

}  // namespace
}  // namespace marlox
