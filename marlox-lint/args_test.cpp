/*
 * Checks the command line parser and its helpers by running parse_command_line on a made-up
 * argument list while capturing what it writes to descriptors 1 and 2. parse reduces each outcome
 * to the parsed Args or an exit status: 0 after help or version, and 2 after writing a usage
 * error. parse_ok insists on Args with nothing printed. The other tests call check_languages,
 * parse_over and print_message directly on hand-built Args and report formats.
 */
#include "marlox-lint/args.h"

#include <gtest/gtest.h>

#include "marlox-engine/registry.h"
#include "marlox-lint/capture_for_test.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

using marlox::testing::capture_both;

// Holds the Args when the parser gave some and otherwise the exit status, along with both captured
// streams.
struct Parsed {
  std::variant<Args, int> result;
  std::string out, err;
};

// words is taken by value, so putting the program name in front as argv[0] leaves the caller's
// list alone.
Parsed parse(std::vector<const char*> words) {
  words.insert(words.begin(), "marlox-lint");
  // The status starts at 0, so a parse that yields no Args, as help and version do, reads as exit
  // status 0.
  Parsed parsed{0, {}, {}};
  // What the program does with the outcome: a usage error is printed and exits with 2.
  std::tie(parsed.out, parsed.err) = capture_both([&] {
    auto result = parse_command_line(static_cast<int>(words.size()), words.data());
    if (!result) {
      parsed.result = 2;
      write_stderr(result.error().text());
    } else if (*result) {
      parsed.result = std::move(**result);
    }
  });
  return parsed;
}

// On failure it returns default Args, because std::get would throw and end the test before the
// remaining expectations could report.
Args parse_ok(std::vector<const char*> words) {
  Parsed parsed = parse(words);
  EXPECT_TRUE(std::holds_alternative<Args>(parsed.result)) << parsed.err;
  EXPECT_EQ(parsed.out + parsed.err, "");
  return std::holds_alternative<Args>(parsed.result) ? std::get<Args>(parsed.result) : Args{};
}

// With no arguments paths holds ".", so it is not empty even when no path is given.
TEST(Args, Defaults) {
  Args args = parse_ok({});
  EXPECT_EQ(args.paths, std::vector<std::filesystem::path>{"."});
  EXPECT_EQ(args.format, &text_format());
  EXPECT_EQ(args.jobs, 0u);
  EXPECT_TRUE(args.over.empty() && args.lang.empty());
  EXPECT_FALSE(args.all || args.write_baseline || args.strict_baseline || args.allow_no_files ||
               args.no_toplevel || args.stdin || args.explain || args.report_unused_markers);
  EXPECT_FALSE(args.baseline || args.domain || args.config || args.stdin_path);
}

// Options and paths may interleave: src comes first and lib last, and both are kept in order.
// Repeated --over and --lang accumulate and --lang splits on commas. -j takes a leading plus.
// --cache-dir sets cache as well, while --cache alone leaves cache_dir unset.
TEST(Args, EveryOption) {
  Args args = parse_ok({"src",
                        "--over",
                        "20",
                        "--all",
                        "--format",
                        "json",
                        "--write-baseline",
                        "--baseline",
                        "b.json",
                        "--strict-baseline",
                        "--lang",
                        "go,php",
                        "--lang",
                        "java",
                        "--domain",
                        "api",
                        "--config",
                        "cfg",
                        "--allow-no-files",
                        "--no-toplevel",
                        "--stdin",
                        "--stdin-path",
                        "x.go",
                        "-j",
                        "+4",
                        "--explain",
                        "--report-unused-markers",
                        "--no-parse-warnings",
                        "--cache-dir",
                        "cache",
                        "--over",
                        "php=10",
                        "lib"});
  EXPECT_EQ(args.paths, (std::vector<std::filesystem::path>{"src", "lib"}));
  EXPECT_EQ(args.over, (std::vector<std::string>{"20", "php=10"}));
  EXPECT_EQ(args.lang, (std::vector<std::string>{"go", "php", "java"}));
  EXPECT_EQ(args.format->name(), "json");
  EXPECT_EQ(args.baseline, std::filesystem::path("b.json"));
  EXPECT_EQ(args.domain, "api");
  EXPECT_EQ(args.config, std::filesystem::path("cfg"));
  EXPECT_EQ(args.stdin_path, std::filesystem::path("x.go"));
  EXPECT_EQ(args.jobs, 4u);
  EXPECT_TRUE(args.all && args.write_baseline && args.strict_baseline && args.allow_no_files &&
              args.no_toplevel && args.stdin && args.explain && args.report_unused_markers &&
              args.no_parse_warnings && args.cache);
  EXPECT_EQ(args.cache_dir, std::filesystem::path("cache"));
  EXPECT_TRUE(parse_ok({"--cache"}).cache);
  EXPECT_EQ(parse_ok({"--cache"}).cache_dir, std::nullopt);
  EXPECT_EQ(parse_ok({"--format=github", "--jobs=12"}).format->name(), "github");
  EXPECT_EQ(parse_ok({"--format", "sarif"}).format->name(), "sarif");
  EXPECT_EQ(parse_ok({"--stdin"}).stdin_path, std::nullopt);
  // Every piece counts, so an empty one reaches the language check.
  EXPECT_EQ(parse_ok({"--lang", "go,,php"}).lang, (std::vector<std::string>{"go", "", "php"}));
}

// An empty value after '=' stays as one empty string or path rather than vanishing, so the later
// language and --over checks see it.
TEST(Args, AnEmptyValueAfterEqualsStaysEmpty) {
  Args args = parse_ok({"--over=", "--lang=", "--baseline=", "--stdin", "--stdin-path=", "."});
  EXPECT_EQ(args.over, std::vector<std::string>{""});
  EXPECT_EQ(args.lang, std::vector<std::string>{""});
  EXPECT_EQ(args.baseline, std::filesystem::path(""));
  EXPECT_EQ(args.stdin_path, std::filesystem::path(""));
  EXPECT_EQ(args.paths, std::vector<std::filesystem::path>{"."});
  // After "--" every argument is a path, however it looks.
  EXPECT_EQ(parse_ok({"--", "--over="}).paths, std::vector<std::filesystem::path>{"--over="});
}

// Each case must exit with 2, print nothing on standard output, and put both its fragment and the
// usage line on standard error. --jobs refuses a sign, hexadecimal and a number too big to hold.
// An empty --cache-dir= fails, though --baseline= does not.
TEST(Args, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<const char*> words;
    std::string_view says;
  } cases[] = {
      {{"--all", "--format", "github"}, "--all cannot be combined with --format github"},
      {{"--format", "github", "--explain"}, "--explain cannot be combined with --format github"},
      {{"--stdin-path", "a.go"}, "--stdin"},
      {{"--format", "xml"}, "xml"},
      {{"--jobs", "-1"}, "-1"},
      {{"--jobs", "0x10"}, "0x10"},
      {{"--jobs", "99999999999999999999999"}, "99999999999999999999999"},
      {{"--bogus"}, "--bogus"},
      {{"--over"}, "--over"},
      {{"--cache-dir"}, "--cache-dir"},
      {{"--cache-dir="}, "invalid value `` for --cache-dir: expected a path"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.words);
    // ASSERT ends the test at the first case that parsed into Args, before std::get<int> could
    // throw on it.
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << c.words[0];
    EXPECT_EQ(std::get<int>(parsed.result), 2) << c.words[0];
    EXPECT_EQ(parsed.out, "");
    EXPECT_NE(parsed.err.find(c.says), std::string::npos) << parsed.err;
    EXPECT_NE(parsed.err.find("Usage: marlox-lint"), std::string::npos) << parsed.err;
  }
  // The same flags parse with json or sarif, so the clash is with github alone.
  EXPECT_TRUE(std::holds_alternative<Args>(parse({"--all", "--format", "json"}).result));
  EXPECT_TRUE(std::holds_alternative<Args>(parse({"--explain", "--format", "json"}).result));
  EXPECT_TRUE(
      std::holds_alternative<Args>(parse({"--all", "--explain", "--format", "sarif"}).result));
}

// parse keeps status 0 when no Args come back. Help must list each built-in id in backticks joined
// by ", ", so ids go and php give "`go`, `php`"; a binary without any says so instead.
TEST(Args, HelpAndVersionGoToStandardOutput) {
  Parsed version = parse({"-V"});
  EXPECT_EQ(std::get<int>(version.result), 0);
  EXPECT_EQ(version.out, "marlox-lint 0.5.0\n");

  Parsed help = parse({"--help"});
  EXPECT_EQ(std::get<int>(help.result), 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("Cognitive complexity linter"), std::string::npos);
  EXPECT_NE(help.out.find("N|LANG=N"), std::string::npos);
  std::string listed;
  for (std::string_view id : language_ids()) {
    listed += (listed.empty() ? "`" : ", `") + std::string(id) + "`";
  }
  if (listed.empty()) listed = "none are built into this binary";
  EXPECT_NE(help.out.find("Restrict the scan to these languages (" + listed + ")"),
            std::string::npos)
      << help.out;
}

// Matching is case-sensitive and --lang is checked before --over, so lang Go with over ruby=3
// names Go. In --over the name is whatever precedes the first '=' of each comma piece, with spaces
// trimmed, and a bare number has no name. In "php=1=2,=4" php passes and the empty name of "=4" is
// reported.
TEST(Args, CheckLanguagesNamesTheFirstUnknownId) {
  std::vector<std::string_view> ids = {"php", "go"};
  auto check = [&](std::vector<std::string> lang, std::vector<std::string> over) {
    Args args;
    args.lang = std::move(lang);
    args.over = std::move(over);
    auto checked = check_languages(args, ids);
    return checked ? std::nullopt : std::optional(checked.error().text());
  };
  EXPECT_EQ(check({"go", "php"}, {"20", " php = 15,go=3"}), std::nullopt);
  EXPECT_EQ(check({"go"}, {"ruby=3"}), "unknown language `ruby`; expected one of: php, go");
  EXPECT_EQ(check({"Go"}, {"ruby=3"}), "unknown language `Go`; expected one of: php, go");
  EXPECT_EQ(check({}, {"php=1=2,=4"}), "unknown language ``; expected one of: php, go");
}

// A later bare number overrides an earlier one, so 15 then " 25 " gives 25 with the spaces
// trimmed. Likewise java=3 then java=4 gives 4, and a leading plus is accepted.
TEST(Args, ParseOver) {
  auto over = [](std::vector<std::string> values) {
    Args args;
    args.over = std::move(values);
    return parse_over(args);
  };
  auto ok = over({"15", "php = 10,typescript=+20", "java=3", "java=4", " 25 "});
  ASSERT_TRUE(ok.ok());
  const auto& thresholds = *ok;
  EXPECT_EQ(thresholds.overall, 25u);
  EXPECT_EQ(thresholds.languages,
            (std::map<std::string, std::uint32_t>{{"java", 4}, {"php", 10}, {"typescript", 20}}));
  EXPECT_FALSE(over({})->overall);

  // Each piece must be an unsigned decimal within 32 bits. The trailing comma leaves an empty
  // piece, 4294967296 is one past the largest value, and a minus, a lone plus and underscores all
  // fail.
  struct Case {
    std::string value, error;
  } cases[] = {
      {"15,", "--over: `` is not a number"},
      {"4294967296", "--over: `4294967296` is not a number"},
      {"php= x ", "--over: ` x ` is not a number"},
      {"-1", "--over: `-1` is not a number"},
      {"+", "--over: `+` is not a number"},
      {"1_0", "--over: `1_0` is not a number"},
  };
  for (const Case& c : cases) {
    auto result = over({c.value});
    ASSERT_FALSE(result.ok()) << c.value;
    EXPECT_EQ(result.error().text(), c.error);
  }
}

// text and json print the message bare at any level. github prints a workflow command carrying the
// level and the program name as title, and percent-encodes the text, so 100% becomes 100%25.
TEST(Args, PrintMessage) {
  auto err = [](std::string_view format, Level level) {
    return marlox::testing::capture_stderr(
        [&] { print_message(*find_report_format(format), level, "bad: 100%"); });
  };
  EXPECT_EQ(err("text", Level::error), "bad: 100%\n");
  EXPECT_EQ(err("json", Level::warning), "bad: 100%\n");
  EXPECT_EQ(err("github", Level::warning), "::warning title=marlox-lint::bad: 100%25\n");
}

}  // namespace
}  // namespace marlox
