/*
 * Tests glob compilation and matching through GlobPattern::compile and compile_globs. The cases
 * cover configuration-syntax matching, ignore-syntax classes and braces, compile error messages,
 * GlobSet membership and paths with invalid UTF-8. Each table row pairs a glob with a path or a
 * message and the expected outcome.
 */
#include "marlox-engine/glob.h"

#include <gtest/gtest.h>

namespace marlox {
namespace {

struct MatchCase {
  const char* glob;
  const char* path;
  bool expected;
};

// EXPECT_TRUE is used because gtest's ASSERT macros only work in functions returning void; the
// glob is streamed so a failure names it.
bool config_match(const std::string& glob, std::string_view path) {
  auto pattern = GlobPattern::compile(glob, GlobSyntax::Config);
  EXPECT_TRUE(std::holds_alternative<GlobPattern>(pattern)) << glob;
  return std::get<GlobPattern>(pattern).matches(path);
}

TEST(GlobTest, ConfigMatching) {
  const MatchCase cases[] = {
      // "*", "?" and classes stop at "/"; matching is whole-path and case-sensitive.
      {"*.gen.go", "a.gen.go", true},
      {"*.gen.go", "sub/a.gen.go", false},
      {"*.go", "A.GO", false},
      {"src/*.go", "src/a.go", true},
      {"src/*.go", "src/x/a.go", false},
      {"src/a?.go", "src/ab.go", true},
      {"src?a.go", "src/a.go", false},
      {"src[/]a.go", "src/a.go", false},
      {"src[!x]a.go", "src/a.go", false},
      {"a*", "a", true},
      {"a", "ab", false},
      {"*", "", true},
      // "**" as a whole component.
      {"**/*.gen.go", "a.gen.go", true},
      {"**/*.gen.go", "x/y/a.gen.go", true},
      {"**/generated/**", "svc/generated/a.go", true},
      {"**/generated/**", "generated/a/b.go", true},
      {"**/generated/**", "generated", false},
      {"vendor", "vendor/a.go", false},
      {"vendor/**", "vendor/a.go", true},
      {"vendor/**", "vendor/x/y/a.go", true},
      {"vendor/**", "vendor", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"**", "any/thing/at.all", true},
      {"**/**", "x/y", true},
      // "**" that is not a whole component is a plain "*".
      {"a**b", "axxb", true},
      {"a**b", "ax/xb", false},
      {"**.go", "a/b.go", false},
      {"a/**b", "a/xb", true},
      {"a/**b", "a/x/b", false},
      // Braces, classes, escapes.
      {"*.{go,py}", "a.py", true},
      {"*.{go,py}", "a.ts", false},
      {"{a,}b", "b", true},
      {"{src,lib}/**/*.go", "lib/x/y.go", true},
      {"{a/**/b,c}", "a/x/b", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[]a]", "]", true},
      {"[]a]", "a", true},
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[^a]", "^", true},  // only "!" negates in configuration globs
      {"[é-ë]", "ê", true},
      {"?", "é", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\{b", "a{b", true},
      {"a,b", "a,b", true},
      {"[{]", "{", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(config_match(c.glob, c.path), c.expected) << c.glob << " vs " << c.path;
  }
}

// In ignore syntax braces are literal, "^" negates a class, and named classes such as [:digit:]
// can be combined inside one class.
TEST(GlobTest, IgnoreSyntax) {
  const MatchCase cases[] = {
      {"{a,b}", "{a,b}", true},  // braces are literal text
      {"[^a]", "b", true},
      {"[^a]", "a", false},
      {"[[:digit:]]x", "7x", true},
      {"[[:digit:]]x", "ax", false},
      {"[[:upper:][:digit:]]", "Q", true},
  };
  for (const MatchCase& c : cases) {
    auto pattern = GlobPattern::compile(c.glob, GlobSyntax::Ignore);
    ASSERT_TRUE(std::holds_alternative<GlobPattern>(pattern)) << c.glob;
    EXPECT_EQ(std::get<GlobPattern>(pattern).matches(c.path), c.expected) << c.glob;
  }
}

TEST(GlobTest, CompileErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"src/[z-a].go", "error parsing glob 'src/[z-a].go': invalid range; 'z' > 'a'"},
      {"[abc", "error parsing glob '[abc': unclosed character class; missing ']'"},
      {"[]", "error parsing glob '[]': unclosed character class; missing ']'"},
      {"a}",
       "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape '}' "
       "with '[}]'?)"},
      {"{a,b",
       "error parsing glob '{a,b': unclosed alternate group; missing '}' (maybe escape "
       "'{' with '[{]'?)"},
      {"{a,{b}}", "error parsing glob '{a,{b}}': nested alternate groups are not allowed"},
      {"abc\\", "error parsing glob 'abc\\': dangling '\\'"},
      {"!vendor/**", "negated patterns are not supported"},
  };
  for (const auto& [glob, message] : cases) {
    auto result = compile_globs({"ok/**", glob, "[later-error"});
    ASSERT_TRUE(std::holds_alternative<GlobParseError>(result)) << glob;
    EXPECT_EQ(std::get<GlobParseError>(result).glob, glob);
    EXPECT_EQ(std::get<GlobParseError>(result).message, message);
  }
}

// A default GlobSet and one compiled from no globs are both empty and match nothing, not even "".
// A non-empty set matches when any member does.
TEST(GlobTest, SetMatchesAnyMember) {
  const GlobSet none;
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.matches(""));

  auto empty = compile_globs({});
  ASSERT_TRUE(std::holds_alternative<GlobSet>(empty));
  EXPECT_FALSE(std::get<GlobSet>(empty).matches("a"));

  auto set = compile_globs({"*.gen.go", "tests/**"});
  ASSERT_TRUE(std::holds_alternative<GlobSet>(set));
  const GlobSet& globs = std::get<GlobSet>(set);
  EXPECT_FALSE(globs.empty());
  EXPECT_TRUE(globs.matches("x.gen.go"));
  EXPECT_TRUE(globs.matches("tests/a/b.go"));
  EXPECT_FALSE(globs.matches("src/x.go"));
}

// Invalid UTF-8 in a path is compared byte for byte and never breaks matching.
TEST(GlobTest, InvalidUtf8Paths) {
  // Each byte outside valid UTF-8 is one unit, so "?" matches one such byte but not two, and a
  // lone byte still satisfies "[!a]".
  EXPECT_TRUE(config_match("*.go", "\xff\xfe.go"));
  EXPECT_TRUE(config_match("?.go", "\xff.go"));
  EXPECT_FALSE(config_match("?.go", "\xff\xfe.go"));
  EXPECT_TRUE(config_match("**/[!a]", "x/\xc3"));
}

}  // namespace
}  // namespace marlox
