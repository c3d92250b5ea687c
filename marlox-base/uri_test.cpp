/*
 * Checks uri_path's escaping table, then that file URIs decode to paths while other hosts, other
 * schemes and bad escapes are refused. Also checks that a path containing reserved bytes survives
 * a round trip.
 */
#include "marlox-base/uri.h"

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

TEST(Uri, FileUrisBecomePathsAndBack) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///w/a%20b/c.go", "/w/a b/c.go"},
      {"FILE://localhost/w/x.py", "/w/x.py"},
      {"file:///w/d%C3%A9j%C3%A0.ts?query#frag", "/w/d\xc3\xa9j\xc3\xa0.ts"},
      {"file:///w/./sub/../x.go", "/w/x.go"},
      {"file://server/share/x.go", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:///w/%00.go", std::nullopt},
      {"file:///w/%2", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = path_from_uri(c.uri);
    EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, c.path) << c.uri;
  }
  const std::filesystem::path odd = "/w/a b/d\xc3\xa9j%#?.go";
  EXPECT_EQ(uri_from_path(odd), "file:///w/a%20b/d%C3%A9j%25%23%3F.go");
  // Escaping %, # and ? keeps decoding from reading them as escapes or cutting the path at a query
  // or fragment.
  EXPECT_EQ(path_from_uri(uri_from_path(odd)), odd);
}

}  // namespace
}  // namespace marlox
