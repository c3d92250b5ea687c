#include "marlox-core/uri.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

TEST(UriPath, EscapesEveryByteButTheUnreservedOnesAndSlashes) {
  struct Case {
    std::string_view path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/w/src/a-b_c.d~e.go", "/w/src/a-b_c.d~e.go"},  // nothing to escape
      {"a b/c:d?e#f%g", "a%20b/c%3Ad%3Fe%23f%25g"},    // a scheme, a query, a fragment
      {"d\xC3\xA9j\xE0.go", "d%C3%A9j%E0.go"},         // UTF-8 and a byte that is not
      {std::string_view("nul\0.go", 7), "nul%00.go"},  // a NUL byte
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(uri_path(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace marlox
