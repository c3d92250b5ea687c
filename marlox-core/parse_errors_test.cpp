#include "marlox-core/parse_errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-go/go.h"

namespace marlox {
namespace {

std::optional<ParseErrors> errors_of(const std::string& source) {
  const testing::TreePtr tree = testing::parse(source, go::GO.compiled());
  return find_parse_errors(ts_tree_root_node(tree.get()));
}

TEST(ParseErrors, CleanCodeHasNone) {
  EXPECT_FALSE(
      errors_of("package p\n\nfunc f(x int) int {\n\tif x > 0 {\n\t\treturn 1\n\t}\n"
                "\treturn 0\n}\n"));
  EXPECT_FALSE(find_parse_errors(TSNode{}));
}

// Lines and columns are 1-based; columns count bytes, so a tab is one and "é" two.
TEST(ParseErrors, FirstPlaceInDocumentOrderAndHowManyThereAre) {
  struct Case {
    const char* name;
    std::string source;
    std::uint32_t line;
    std::uint32_t column;
    std::size_t places;
  };
  const Case cases[] = {
      {"skipped text", "package p\n\nfunc f() {\n\tif x { @ }\n}\n", 4, 9, 1},
      {"bytes before it", "package p\n\nfunc f() {\n\ts := \"é\"; @\n}\n", 4, 13, 1},
      {"an assumed token", "package p\n\nfunc f() {\n\tg(1\n}\n", 4, 5, 1},
      {"two functions", "package p\n\nfunc f() { @ }\n\nfunc g() { @ }\n", 3, 12, 2},
      // The parser wraps the statement it could not finish in an outer ERROR node.
      {"innermost place", "package p\n\nfunc f() {\n\tx := @\n}\n", 4, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ParseErrors> found = errors_of(c.source);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->line(), c.line);
    EXPECT_EQ(found->column(), c.column);
    EXPECT_EQ(found->places, c.places);
  }
}

}  // namespace
}  // namespace marlox
