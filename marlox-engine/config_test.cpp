/*
 * Google Test cases for configuration loading and its checks. Each `ConfigTest` writes TOML text
 * into a fresh scratch directory, loads it through `Config::load`, and compares either the fields
 * or the error text with its path stripped. The cases cover every key, unknown-key and value
 * errors, TOML syntax, non-ASCII characters in awkward positions, read failures, and the free
 * functions `check_sections`, `suggest` and `build_globs`.
 */
#include "marlox-engine/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "marlox-base/scratch_testing.h"
#include "marlox-base/utf8.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

// What an error says after the path of its file.
std::string without_path(Error error) {
  // The scratch directory differs on each run, so clearing `path` makes `text()` give only the
  // message and keeps the expected strings fixed.
  error.path.clear();
  return error.text();
}

class ConfigTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, and `TearDown` deletes it, so files written by one test
  // never reach another.
  void SetUp() override { dir_ = testing::scratch_directory("marlox-config"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode writes the bytes exactly as given, which the BOM, CRLF and Latin-1 cases depend
  // on.
  fs::path write(std::string_view text, const char* name = "marlox-lint.toml") {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  Result<Config> load(std::string_view text) { return Config::load(write(text)); }
  // Returning "<loaded>" on success lets a case that should fail show up as a mismatched string
  // instead of reading `error()` from a successful result.
  std::string error_of(std::string_view text) {
    auto result = load(text);
    if (result) return "<loaded>";
    return without_path(result.error());
  }

  fs::path dir_;
};

// The four language sections use four TOML forms: inline table, dotted key, standard table and an
// empty table. All of them land in `languages`, and the empty `[vue]` yields a section whose
// threshold is absent. 4294967295 is the largest value a `uint32_t` holds.
TEST_F(ConfigTest, LoadsEveryKey) {
  auto result = load(R"(
name = "api"
domains = ["services/*", "lib"]
exclude = []
baseline = "base/line.json"
threshold = 0
toplevel = false
strict-baseline = true
parse-warnings = false
go = { threshold = 20 }
python.threshold = 4294967295
[typescript]
threshold = 7
[vue]
)");
  ASSERT_TRUE(result.ok()) << without_path(result.error());
  const Config& config = *result;
  EXPECT_EQ(config.name, "api");
  EXPECT_EQ(config.domains, (std::vector<std::string>{"services/*", "lib"}));
  EXPECT_EQ(config.exclude, std::vector<std::string>{});
  EXPECT_EQ(config.baseline, fs::path("base/line.json"));
  EXPECT_EQ(config.threshold, 0u);
  EXPECT_EQ(config.toplevel, false);
  EXPECT_EQ(config.strict_baseline, true);
  EXPECT_EQ(config.parse_warnings, false);
  ASSERT_EQ(config.languages.size(), 4u);
  EXPECT_EQ(config.languages.at("go").threshold, 20u);
  EXPECT_EQ(config.languages.at("python").threshold, 4294967295u);
  EXPECT_EQ(config.languages.at("typescript").threshold, 7u);
  EXPECT_EQ(config.languages.at("vue").threshold, std::nullopt);
}

TEST_F(ConfigTest, EmptyOrCommentOnlyFileHasNoFields) {
  for (const char* text : {"", "# nothing here\n\n"}) {
    auto result = load(text);
    ASSERT_TRUE(result.ok());
    const Config& config = *result;
    EXPECT_FALSE(config.name || config.domains || config.exclude || config.baseline ||
                 config.threshold || config.toplevel || config.strict_baseline);
    EXPECT_TRUE(config.languages.empty());
  }
}

// Only one unknown key is reported: the first in byte order, and ahead of any value error. That is
// why `bogus` is named while the string threshold is not. A suggestion is added only within two
// edits: `strict_baseline` is one substitution away and `report_unused_markers` two, while
// `colour` has no key that near.
TEST_F(ConfigTest, UnknownKeysInByteOrderBeforeValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"thresold = 10", "unknown key `thresold`; did you mean `threshold`?"},
      {"strict_baseline = true", "unknown key `strict_baseline`; did you mean `strict-baseline`?"},
      {"colour = 1", "unknown key `colour`"},
      {"report_unused_markers = true",
       "unknown key `report_unused_markers`; did you mean `report-unused-markers`?"},
      {"parse-warning = false", "unknown key `parse-warning`; did you mean `parse-warnings`?"},
      {"zeta = 1\nalpha = 2", "unknown key `alpha`"},
      {"Zeta = 1\nalpha = 2", "unknown key `Zeta`"},  // byte order: upper case first
      {"threshold = \"10\"\nbogus = 1", "unknown key `bogus`"},
      {"[[go]]\nthreshold = 3", "unknown key `go`"},  // an array of tables is no section
      {"exclud = []", "unknown key `exclud`; did you mean `exclude`?"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

// Fragments are matched by substring, so the wording around them may change. In the first case,
// `threshold = ` is 12 characters, which puts `-1` at column 13.
TEST_F(ConfigTest, ValueErrorsNameWhatWasExpected) {
  struct Case {
    const char* text;
    std::vector<const char*> fragments;
  };
  const Case cases[] = {
      {"threshold = -1", {"line 1, column 13", "integer `-1`", "0 to 4294967295", "`threshold`"}},
      {"threshold = 4294967296", {"integer `4294967296`", "0 to 4294967295"}},
      {"threshold = 1.5", {"floating-point", "0 to 4294967295"}},
      {"toplevel = \"yes\"", {"string \"yes\"", "a boolean", "`toplevel`"}},
      {"name = 3", {"integer `3`", "a string", "`name`"}},
      {"[exclude]\na = 1", {"invalid type: table", "an array of strings", "`exclude`"}},
      {"domains = [\"a\", 1]", {"integer `1`", "a string"}},
      {"baseline = true", {"boolean `true`", "a string"}},
      {"[go]\nlimit = 3", {"unknown field `limit`, expected `threshold`"}},
      {"[go]\nthreshold = \"x\"", {"string \"x\"", "`go.threshold`"}},
      {"[go.sub]\nthreshold = 1", {"unknown field `sub`, expected `threshold`"}},
  };
  for (const Case& c : cases) {
    auto result = load(c.text);
    ASSERT_TRUE(!result.ok()) << c.text;
    EXPECT_EQ(result.error().kind, ErrorKind::Toml);
    const std::string text = without_path(result.error());
    for (const char* fragment : c.fragments) {
      EXPECT_NE(text.find(fragment), std::string::npos) << text;
    }
  }
}

// The first loop must load every text and the second must fail with a positioned TOML error. The
// failures are a missing value, an unclosed header, a duplicate key, a non-ASCII bare key and a
// `+` in a key.
TEST_F(ConfigTest, TomlSyntax) {
  // TOML 1.1 additions are read.
  for (const char* text :
       {"go = { threshold = 1, }", "go = {\n  threshold = 1\n}", "name = \"\\e\\x41\"",
        "[\"é\"]\nthreshold = 2", "\xEF\xBB\xBF\"my sec\" = {}\nthreshold = 3",
        "\xEF\xBB\xBF[\"my sec\"]"}) {
    auto result = load(text);
    EXPECT_TRUE(result.ok()) << text << ": " << without_path(result.error());
  }
  // Malformed documents, and unquoted keys outside TOML 1.1, are parse errors with a position.
  for (const char* text : {"threshold = ", "[go\nthreshold = 1", "threshold = 1\nthreshold = 2",
                           "[é]\nthreshold = 2", "go.c+ = 1"}) {
    auto result = load(text);
    ASSERT_TRUE(!result.ok()) << text;
    EXPECT_EQ(result.error().kind, ErrorKind::Toml);
    EXPECT_NE(without_path(result.error()).find("at line"), std::string::npos)
        << without_path(result.error());
  }
}

// The TOML reader has no white-space answer for some non-ASCII characters (é, ¡, U+FB50,
// ...) where it asks for one: outside strings and comments, and after a backslash in a
// multi-line basic string. A text holding them there reads as the same text holding a
// character of the same kind (a bare-key character to the reader or not) with an answer.
TEST_F(ConfigTest, CharactersWithoutWhitespaceAnswerReadLikeTheirKind) {
  // After each replacement the search resumes past the inserted text, so a replacement that
  // contains `from` cannot loop forever.
  const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
    return text;
  };
  // Both the value and the error outcome are flattened to one string, so two loads can be compared
  // directly.
  const auto outcome = [&](const std::string& text) {
    auto result = load(text);
    if (!result) return "error: " + without_path(result.error());
    const Config& config = *result;
    std::string read = "name: " + config.name.value_or("-") + "; domains:";
    for (const std::string& domain : config.domains.value_or(std::vector<std::string>{})) {
      read += " " + domain;
    }
    return read;
  };
  // Each character without an answer, and one of its kind with one.
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"é", "ԁ"},             // bare-key characters
      {"\xEF\xAD\x90", "ԁ"},  // U+FB50
      {"¡", "\xEE\x80\x80"},  // U+00A1 and U+E000: not bare-key characters
      {"\xE3\x80\x81", "ԁ"},  // U+3001
  };
  const char* const texts[] = {
      "[@]",
      "@ = 1",
      "\xEF\xBB\xBF@ = 1",
      "a.@ = 1",
      "name@ = \"x\"",
      "[go]\n  @threshold = 1",
      "threshold = 1@",
      "toplevel = t@",
      "domains = [\"a\", @]",
      "go = { threshold = 1, @ }",
      "name = \"\"\"x\\@\"\"\"",
      "name = \"\"\"x\\  @\"\"\"",
      "name = \"\"\"x\\\n  @y\"\"\"",
      "name = \"\"\"x\\\n \xEF\xBB\xBF\xE3\x80\x80 @y\"\"\"",  // U+FEFF, U+3000: white space
      "name = \"\"\"x\\\r\n\n\t@\"\"\"\ndomains = [\"@\", '@', \"\"\"@\\\n@\"\"\"]",
      "name = \"\"\"x\\\n  \"@\"\"\"",
      "name = \"\"\"\"\"@\"\"\" # @",
      "name = '''x\\\n  @'''",
      "name = \"\\\"@\"\n# @\ndomains = ['''@''''', \"@\"]",
      "name = \"\\U00010000\xF3\xB0\x80\x80@\"\n@ = 1",  // U+10000 and U+F0000 taken
      "threshold = 8\"@\"",
      "threshold = -[\"@\"]",
      "domains = [1, 2=\"@\"]",
      "threshold = 1979-05-27 \"@\"",
      "threshold = 1.\"@\"",
      "1=\"@\"\ngo.\"@\" = 1",
      "domains = [\"a\"\"@\"]",
      "domains = [\n  # @\n  \"@\", # @\n  '@'\n]",
  };
  // For each pair, the text is loaded once with the character and once with its alike. In the
  // second outcome the alike is mapped back to the character, so values and messages that quote it
  // must match byte for byte.
  for (const auto& [character, alike] : kinds) {
    for (const char* text : texts) {
      const std::string original = replaced(text, "@", character);
      SCOPED_TRACE(original);
      EXPECT_EQ(outcome(original), replaced(outcome(replaced(text, "@", alike)), alike, character));
    }
  }
}

// Stand-ins for such characters are characters the text does not hold; a text that holds
// all of them is refused.
TEST_F(ConfigTest, TextWithoutFreeStandInsIsRefused) {
  // The U+00A1 key sits outside the string, and the string then receives every private-use code
  // point.
  std::string text = "\xC2\xA1 = 1\nname = \"";  // U+00A1, not a bare-key character
  // The first loop adds 6400 characters (U+E000 to U+F8FF), and the next adds 131070 (U+F0000 to
  // U+10FFFD), for 137470 in all.
  for (char32_t c = 0xE000; c <= 0xF8FF; ++c) append_utf8(text, c);
  for (char32_t c = 0xF0000; c <= 0x10FFFD; ++c) append_utf8(text, c);
  text += "\"";
  EXPECT_EQ(error_of(text),
            "TOML parse error: too many distinct characters to read the file safely");
}

// The failures here are a missing file, a directory, and a file with an invalid byte. The first
// two carry the operating system's message and code; the third fails the UTF-8 check before any
// TOML is read.
TEST_F(ConfigTest, ReadErrors) {
  auto missing = Config::load(dir_ / "missing.toml");
  ASSERT_TRUE(!missing.ok());
  const Error& error = missing.error();
  EXPECT_EQ(error.kind, ErrorKind::Read);
  EXPECT_EQ(error.text(),
            (dir_ / "missing.toml").string() + ": No such file or directory (os error 2)");

  auto directory = Config::load(dir_);
  ASSERT_TRUE(!directory.ok());
  EXPECT_EQ(without_path(directory.error()), "Is a directory (os error 21)");

  auto latin1 = Config::load(write("name = \"caf\xe9\"\n"));
  ASSERT_TRUE(!latin1.ok());
  EXPECT_EQ(latin1.error().kind, ErrorKind::Read);
  EXPECT_EQ(without_path(latin1.error()), "stream did not contain valid UTF-8");
}

TEST(CheckSectionsTest, WarnsAboutUnknownSectionsInByteOrder) {
  const std::vector<std::string_view> ids = {"php", "typescript", "vue", "go", "java", "python"};
  Config config;
  // "go" is a known id and is skipped. The check is case-sensitive, so "GO" is reported, with "go"
  // suggested at distance 1. The warning for "earlier" shows that warnings are appended rather
  // than replacing what the vector held.
  for (const char* name : {"pyhton", "go", "javascript", "GO", "jav"}) config.languages[name] = {};
  std::vector<std::string> warnings = {"earlier"};
  check_sections(config, "w/marlox-lint.toml", ids, warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "earlier",
                          "w/marlox-lint.toml: unknown language section `[GO]`, ignoring; did "
                          "you mean `[go]`?",
                          "w/marlox-lint.toml: unknown language section `[jav]`, ignoring; did "
                          "you mean `[java]`?",
                          "w/marlox-lint.toml: unknown language section `[javascript]`, ignoring",
                          "w/marlox-lint.toml: unknown language section `[pyhton]`, ignoring; "
                          "did you mean `[python]`?",
                      }));
}

TEST(SuggestTest, NearestWithinTwoFirstOnTies) {
  const std::vector<std::string_view> words = {"go", "vue", "php"};
  EXPECT_EQ(suggest("gö", words), "go");  // one substitution of a two-byte character
  EXPECT_EQ(suggest("xy", words), "go");  // only go is within 2
  EXPECT_EQ(suggest("vp", words), "go");  // go and vue tie at 2: the first wins
  // "phpxyz" is three insertions from "php", one past the limit. An empty candidate list also
  // gives nothing.
  EXPECT_EQ(suggest("phpxyz", words), std::nullopt);
  EXPECT_EQ(suggest("vue", {}), std::nullopt);
}

// A negated pattern is refused outright. An inverted range reports the glob library's own message
// after the quoted glob, and a valid set then matches a file name.
TEST(BuildGlobsTest, ErrorsCarryTheGlob) {
  auto negated = build_globs({"a/**", "!vendor/**"});
  ASSERT_TRUE(!negated.ok());
  EXPECT_EQ(negated.error().kind, ErrorKind::Config);
  EXPECT_EQ(negated.error().text(),
            "invalid glob `!vendor/**`: negated patterns are not supported");

  auto range = build_globs({"src/[z-a].go"});
  ASSERT_TRUE(!range.ok());
  EXPECT_EQ(range.error().text(),
            "invalid glob `src/[z-a].go`: error parsing glob 'src/[z-a].go': invalid range; 'z' > "
            "'a'");

  auto set = build_globs({"*.gen.go"});
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->matches("x.gen.go"));
}

}  // namespace
}  // namespace marlox
