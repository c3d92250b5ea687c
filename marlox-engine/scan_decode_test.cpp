/*
 * Tests decode: valid text, including empty input, gives nothing and no warning. Each invalid case
 * gives the expected replacement text and exactly one warning, appended after the earlier ones.
 */
#include <gtest/gtest.h>

#include "marlox-engine/scan.h"

namespace marlox {
namespace {

TEST(Decode, ValidTextIsUsedAsItIs) {
  std::vector<std::string> warnings;
  // Well-formed multibyte characters pass without a warning.
  EXPECT_EQ(decode("package p // \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80", "a.go", warnings),
            std::nullopt);
  EXPECT_EQ(decode("", "a.go", warnings), std::nullopt);
  EXPECT_TRUE(warnings.empty());
}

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
    // A fresh list per case, seeded with one entry, shows that the warning is appended once and
    // that earlier warnings are kept.
    std::vector<std::string> warnings{"earlier"};
    EXPECT_EQ(decode(c.bytes, "src/x.go", warnings), c.text);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "earlier", "src/x.go: not valid UTF-8, undecodable bytes were replaced"}));
  }
}

}  // namespace
}  // namespace marlox
