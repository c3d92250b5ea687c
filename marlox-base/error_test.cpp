/*
 * Checks `Error::text` over a table of errors, one for each way of placing a message: no path, a
 * path alone, and TOML and JSON with and without a line.
 */
#include "marlox-base/error.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

TEST(Error, TextPlacesTheMessageAsItsKindShowsPlaces) {
  struct Case {
    Error error;
    std::string text;
  };
  const Case cases[] = {
      {{ErrorKind::Usage, "", {}, {}, "no domain named `api`"}, "no domain named `api`"},
      {{ErrorKind::Read, "a/b.json", {}, {}, "not a regular file"}, "a/b.json: not a regular file"},
      {{ErrorKind::Toml, "m.toml", 3, 7, "expected a value"},
       "m.toml: TOML parse error at line 3, column 7: expected a value"},
      {{ErrorKind::Toml, "m.toml", {}, {}, "too many distinct characters"},
       "m.toml: TOML parse error: too many distinct characters"},
      {{ErrorKind::Json, "b.json", 2, 0, "trailing comma"},
       "b.json: trailing comma at line 2 column 0"},
      {{ErrorKind::Json, "b.json", {}, {}, "baseline format version 2 is not supported"},
       "b.json: baseline format version 2 is not supported"},
  };
  // Each case compares the whole text, so a change to a separator or to the wording of a place
  // fails here.
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

}  // namespace
}  // namespace marlox
