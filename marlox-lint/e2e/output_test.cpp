// --output FORMAT:PATH: further reports of the same run, each in a file that is replaced only
// once it is written whole, each byte for byte what a run with that format alone writes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "marlox-lint/e2e/harness.h"

namespace marlox::e2e {
namespace {

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome lint(std::vector<std::string> args, const fs::path& cwd) {
  return run_linter(Invocation{.args = std::move(args), .cwd = cwd});
}

// A tree with a breach, an accepted unit and a unit within its threshold.
void write_tree(const ScratchDir& dir) {
  dir.write("w/a.go", go_file({go_func("big", 17), go_func("small", 2)}));
  dir.write("w/b.go", go_file({go_func("old", 18)}));
  dir.write("w/.marlox-lint-baseline.json", R"({"version": 1, "entries": {"b.go": {"old": 18}}})");
  dir.write("w/marlox-lint.toml", "");
}

TEST(Output, EveryFileIsWhatThatFormatAloneWrites) {
  ScratchDir dir;
  write_tree(dir);
  const std::vector<std::string> formats = {"text",       "json",   "sarif", "html",
                                            "github",     "gitlab", "sonar", "rdjsonl",
                                            "checkstyle", "junit",  "azure"};
  for (const std::string& main : {std::string("text"), std::string("github")}) {
    std::vector<std::string> args = {"w", "--format", main};
    for (const std::string& format : formats) {
      args.emplace_back("--output");
      args.push_back(format + ":" + (fs::path("reports") / main / (format + ".out")).string());
    }
    const Outcome together = lint(args, dir.root());
    const Outcome alone = lint({"w", "--format", main}, dir.root());
    EXPECT_EQ(together.out, alone.out) << main;
    EXPECT_EQ(together.err, alone.err) << main;
    EXPECT_EQ(together.status, alone.status) << main;
    EXPECT_EQ(together.status, 1) << together.err;
    for (const std::string& format : formats) {
      const Outcome single = lint({"w", "--format", format}, dir.root());
      EXPECT_EQ(read(dir.root() / "reports" / main / (format + ".out")), single.out)
          << main << " with " << format;
    }
  }
  // --all and --explain reach the files as they reach standard output.
  const Outcome explained =
      lint({"w", "--all", "--explain", "--output", "json:all.json"}, dir.root());
  EXPECT_EQ(read(dir.root() / "all.json"),
            lint({"w", "--all", "--explain", "--format", "json"}, dir.root()).out);
  EXPECT_EQ(explained.out, lint({"w", "--all", "--explain"}, dir.root()).out);
}

// A run that ends with an error writes no report but the failure log of SARIF and the test
// in error of JUnit, and leaves the other files as they were.
TEST(Output, AFailedRunReplacesNothingButGivesSarifAndJunitTheirError) {
  ScratchDir dir;
  write_tree(dir);
  dir.write("old.json", "kept\n");
  const std::vector<std::string> failing = {
      "missing",  "--output",         "json:old.json", "--output", "sarif:failure.sarif",
      "--output", "junit:failure.xml"};
  const Outcome failed = lint(failing, dir.root());
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(read(dir.root() / "old.json"), "kept\n");
  for (const std::string format : {"sarif", "junit"}) {
    const std::string file = format == "sarif" ? "failure.sarif" : "failure.xml";
    EXPECT_EQ(read(dir.root() / file), lint({"missing", "--format", format}, dir.root()).out);
  }
  // Nothing is left beside the files but what they hold.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.root())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 3u);
}

TEST(Output, AFileThatCannotBeMadeEndsTheRun) {
  ScratchDir dir;
  write_tree(dir);
  dir.write("taken", "a file, not a directory\n");
  const Outcome outcome = lint({"w", "--output", "json:taken/r.json"}, dir.root());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("taken/r.json: Not a directory"), std::string::npos) << outcome.err;
}

TEST(Output, UsageErrors) {
  ScratchDir dir;
  write_tree(dir);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--output", "yaml:x"},
       "error: --output: invalid value `yaml:x` for --output: `yaml` is not a format; expected "
       "one of "},
      {{"--output", "json"},
       "error: --output: invalid value `json` for --output: expected "
       "FORMAT:PATH, e.g. sarif:results.sarif"},
      {{"--output", "json:"},
       "error: --output: invalid value `json:` for --output: expected "
       "FORMAT:PATH, e.g. sarif:results.sarif"},
      {{"--all", "--output", "github:x"}, "error: --all cannot be combined with --output github:x"},
      {{"--explain", "--output", "azure:x"},
       "error: --explain cannot be combined with --output azure:x"},
      {{"--write-baseline", "--output", "json:x"},
       "error: --output cannot be combined with --write-baseline"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"w"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = lint(args, dir.root());
    EXPECT_EQ(outcome.status, 2) << c.error;
    EXPECT_TRUE(outcome.err.starts_with(c.error)) << outcome.err;
    EXPECT_FALSE(fs::exists(dir.root() / "x"));
  }
}

}  // namespace
}  // namespace marlox::e2e
