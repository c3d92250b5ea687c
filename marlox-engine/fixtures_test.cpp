// Runs the fixtures of every language module: each file in marlox-lang-*/fixtures/ is real
// source, scored as the scanner scores a file, and its `.expected` file beside it lists the
// unit records, one per line, in the order `analyze` returns them:
//
//   line-end_line | score | origin | suppression | container | name
//
// origin is declared, assigned, positional, anonymous or toplevel; suppression is `-`,
// `no-reason` or `reason: <text>`; container is `-` when the unit has none. Lines starting
// with `#` and blank lines are ignored. A file that its language calls generated expects
// the single line `generated`.
//
// An expected file may also explain its records: when any line starts with blank space and
// `+`, the file is scored with explanations and every record is followed by its increments,
// one per line, in source order:
//
//   +increment line:column kind[ detail][ (nesting N)]
//
// with the kinds of the reports' vocabulary and the detail of logical sequences (the
// operator) and recursion (the callee).
//
// A file the parser cannot read cleanly lists, before its records, one line per parse (per
// script region in a Vue file) that holds ERROR or MISSING nodes: the first place and how
// many there are. Every other fixture must parse cleanly.
//
//   ! parse error at line:column, N place(s)

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "marlox-core/explain.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExpectedSuffix = ".expected";

std::string origin_word(NameOrigin origin) {
  switch (origin) {
    case NameOrigin::Declared:
      return "declared";
    case NameOrigin::Assigned:
      return "assigned";
    case NameOrigin::Positional:
      return "positional";
    case NameOrigin::Anonymous:
      return "anonymous";
    case NameOrigin::Toplevel:
      return "toplevel";
  }
  return "?";
}

std::string suppression_text(const Suppression& suppression) {
  switch (suppression.state) {
    case SuppressionState::NotMarked:
      return "-";
    case SuppressionState::MarkedWithoutReason:
      return "no-reason";
    case SuppressionState::Marked:
      return "reason: " + suppression.reason;
  }
  return "?";
}

std::string record_line(const Unit& unit) {
  std::ostringstream line;
  line << unit.line << "-" << unit.end_line << " | " << unit.score << " | "
       << origin_word(unit.origin) << " | " << suppression_text(unit.suppression) << " | "
       << (unit.container ? *unit.container : "-") << " | " << unit.name;
  return line.str();
}

std::string increment_line(const Increment& increment) {
  std::ostringstream line;
  line << "  +" << increment.increment << " " << increment.line << ":" << increment.column << " "
       << increment_kind_name(increment.kind);
  if (!increment.detail.empty()) line << " " << increment.detail;
  if (increment.nesting > 0) line << " (nesting " << increment.nesting << ")";
  return line.str();
}

bool lists_increments(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first > 0 && first != std::string::npos && line[first] == '+';
  });
}

std::string parse_warning_line(const ParseWarning& warning) {
  return "! parse error at " + std::to_string(warning.line) + ":" + std::to_string(warning.column) +
         ", " + std::to_string(warning.places) + " place(s)";
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trim_right(std::string line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::vector<std::string> expected_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_all(path));
  for (std::string line; std::getline(in, line);) {
    line = trim_right(std::move(line));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line[first] == '+') line = "  " + line.substr(first);  // any indent reads alike
    lines.push_back(std::move(line));
  }
  return lines;
}

// What the scanner makes of the file: decoded, tested for generated code, scored.
std::vector<std::string> actual_lines(const fs::path& path, const LanguageDescriptor& language,
                                      bool explain) {
  const std::string bytes = read_all(path);
  Parsers parsers;
  const TextAnalysis analysis =
      analyze_bytes(parsers, language, bytes, path.string(), {.explain = explain});
  if (analysis.generated) return {"generated"};
  std::vector<std::string> lines;
  for (const ParseWarning& warning : analysis.parse_warnings) {
    lines.push_back(parse_warning_line(warning));
  }
  for (const Unit& unit : analysis.units) {
    lines.push_back(record_line(unit));
    for (const Increment& increment : unit.increments) lines.push_back(increment_line(increment));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<fs::path> fixture_files() {
  std::vector<fs::path> files;
  for (const auto& module : fs::directory_iterator(MARLOX_SOURCE_DIR)) {
    const std::string name = module.path().filename().string();
    const fs::path fixtures = module.path() / "fixtures";
    if (!name.starts_with("marlox-lang-") || !fs::is_directory(fixtures)) continue;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
      if (entry.is_regular_file() && !entry.path().string().ends_with(kExpectedSuffix)) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string test_name(const fs::path& fixture) {
  std::string name =
      fixture.parent_path().parent_path().filename().string() + "_" + fixture.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class Fixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(Fixture, RecordsMatch) {
  const fs::path& fixture = GetParam();
  const fs::path expected_path = fixture.string() + std::string(kExpectedSuffix);
  ASSERT_TRUE(fs::is_regular_file(expected_path)) << "missing " << expected_path;
  const LanguageDescriptor* language = for_path(fixture);
  ASSERT_NE(language, nullptr) << "no language handles " << fixture;
  const std::vector<std::string> expected = expected_lines(expected_path);
  EXPECT_EQ(joined(actual_lines(fixture, *language, lists_increments(expected))), joined(expected))
      << "fixture " << fixture;
}

// The explanation comes from the walk that scores, so it must account for every point.
TEST_P(Fixture, IncrementsAddUpToScores) {
  const fs::path& fixture = GetParam();
  const LanguageDescriptor* language = for_path(fixture);
  ASSERT_NE(language, nullptr) << "no language handles " << fixture;
  const std::string text = read_all(fixture);
  Parsers parsers;
  for (const Unit& unit : analyze_text(parsers, *language, text, "", {.explain = true}).units) {
    std::uint64_t sum = 0;
    for (const Increment& increment : unit.increments) sum += increment.increment;
    EXPECT_EQ(sum, unit.score) << fixture << ": " << qualified_name(unit);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Fixture, ::testing::ValuesIn(fixture_files()),
                         [](const auto& info) { return test_name(info.param); });

}  // namespace
}  // namespace marlox
