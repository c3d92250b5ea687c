/*
 * Checks the table that `option_table` builds from the linter's command line. The fixture builds
 * the app from the registered languages and derives its table once for each test. Each test then
 * looks options up by long name and compares their names, values, defaults, value kinds and flags.
 * The expected listed formats are rebuilt from `report_formats()`, so the test follows whatever
 * report formats are registered rather than a fixed list.
 */
#include "marlox-docs/option_table.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>

#include "marlox-engine/registry.h"
#include "marlox-lint/args.h"
#include "marlox-report/report.h"

namespace marlox {
namespace {

// Searches the table in definition order and returns the first option whose long names contain
// `name`, or nullptr when none does; callers assert non-null before dereferencing.
const OptionEntry* find_long(const CommandTable& table, const std::string& name) {
  for (const OptionEntry& option : table.options) {
    if (std::find(option.long_names.begin(), option.long_names.end(), name) !=
        option.long_names.end()) {
      return &option;
    }
  }
  return nullptr;
}

// Members initialise in declaration order, so `app` exists before `table` reads it; gtest builds a
// fresh fixture, and so a fresh app and table, for every test.
class LinterTable : public ::testing::Test {
 protected:
  std::unique_ptr<CLI::App> app = command_line_app(language_ids());
  CommandTable table = option_table(*app);
};

TEST_F(LinterTable, CommandNameAndDescription) {
  EXPECT_EQ(table.name, "marlox-lint");
  EXPECT_EQ(table.description, "Cognitive complexity linter");
}

TEST_F(LinterTable, ListedValuesComeFromTheValidator) {
  const OptionEntry* format = find_long(table, "format");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->value_name, "FORMAT");
  std::vector<std::string> formats;
  for (const ReportFormat* each : report_formats()) formats.emplace_back(each->name());
  EXPECT_EQ(format->values, formats);
  EXPECT_EQ(format->default_value, "text");
  EXPECT_EQ(value_kind(*format), ValueKind::listed);
}

struct KindCase {
  std::string name;
  ValueKind kind;
  bool repeatable;
};

// Each case pairs a long name with its expected value kind and repeatability; the name is streamed
// into every failure message so that a failing case can be told apart inside the loop.
TEST_F(LinterTable, ValueKinds) {
  const KindCase cases[] = {
      {"all", ValueKind::none, false},    {"baseline", ValueKind::path, false},
      {"config", ValueKind::path, false}, {"stdin-path", ValueKind::path, false},
      {"over", ValueKind::free, true},    {"lang", ValueKind::free, true},
      {"jobs", ValueKind::free, false},   {"domain", ValueKind::free, false},
  };
  for (const KindCase& c : cases) {
    const OptionEntry* option = find_long(table, c.name);
    ASSERT_NE(option, nullptr) << c.name;
    EXPECT_EQ(value_kind(*option), c.kind) << c.name;
    EXPECT_EQ(option->repeatable, c.repeatable) << c.name;
    EXPECT_FALSE(option->positional) << c.name;
  }
}

TEST_F(LinterTable, ShortNamesPositionalsAndRunEnders) {
  const OptionEntry* jobs = find_long(table, "jobs");
  ASSERT_NE(jobs, nullptr);
  EXPECT_EQ(jobs->short_names, std::vector<std::string>{"j"});
  EXPECT_EQ(jobs->value_name, "N");

  // The positional argument has no long name, so `find_long` cannot reach it; the first positional
  // entry in definition order is taken instead.
  auto paths = std::find_if(table.options.begin(), table.options.end(),
                            [](const OptionEntry& option) { return option.positional; });
  ASSERT_NE(paths, table.options.end());
  EXPECT_EQ(paths->value_name, "PATHS");
  EXPECT_EQ(value_kind(*paths), ValueKind::path);
  EXPECT_TRUE(paths->long_names.empty());

  for (const char* name : {"help", "version"}) {
    const OptionEntry* option = find_long(table, name);
    ASSERT_NE(option, nullptr) << name;
    EXPECT_TRUE(option->ends_run) << name;
    EXPECT_EQ(value_kind(*option), ValueKind::none) << name;
  }
  // A valued option gives the contrast: `ends_run` is not simply set on every option.
  EXPECT_FALSE(find_long(table, "format")->ends_run);
}

}  // namespace
}  // namespace marlox
