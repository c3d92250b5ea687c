// The extraction suggestions are predictions: each test here makes the suggested change to
// the text, as a person would (the statements move into a new function at the end of the
// file, a call takes their place), scores the result and compares both scores with the
// prediction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "marlox-engine/analysis.h"
#include "marlox-engine/registry.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNewName = "extracted_block";

// How a language writes the new function and the call.
struct Syntax {
  std::string_view language;
  std::string_view call;   // in place of the statements
  std::string_view open;   // before the statements, at the end of the file
  std::string_view close;  // after them
  bool reindent = false;   // the statements take the new function's indentation
  bool in_class = false;   // the new function goes before the file's last '}'
};

const Syntax* syntax_of(std::string_view language) {
  static const Syntax kSyntaxes[] = {
      {"go", "extracted_block()", "\nfunc extracted_block() {\n", "\n}\n"},
      {"typescript", "extracted_block();", "\nfunction extracted_block() {\n", "\n}\n"},
      {"python", "extracted_block()", "\ndef extracted_block():\n    ", "\n", true},
      {"java", "extracted_block();", "\nvoid extracted_block() {\n", "\n}\n", false, true},
      {"php", "extracted_block();", "\nfunction extracted_block() {\n", "\n}\n"},
  };
  for (const Syntax& syntax : kSyntaxes) {
    if (syntax.language == language) return &syntax;
  }
  return nullptr;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The byte offset of a 1-based line and column.
std::size_t offset_of(const std::string& text, std::uint32_t line, std::uint32_t column) {
  std::size_t at = 0;
  for (std::uint32_t row = 1; row < line; ++row) at = text.find('\n', at) + 1;
  return at + column - 1;
}

// The statements' later lines lose the indentation of the first one and take four spaces.
std::string reindented(const std::string& block, std::size_t indent) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start <= block.size()) {
    std::size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(start, end - start);
    if (!first) {
      const std::size_t blank = std::min(indent, line.find_first_not_of(' '));
      line = "    " + line.substr(std::min(blank, line.size()));
      out += '\n';
    }
    out += line;
    first = false;
    start = end + 1;
  }
  return out;
}

// The text with the suggestion applied.
std::string apply(const std::string& text, const ExtractSuggestion& suggestion,
                  const Syntax& syntax) {
  const std::size_t from = offset_of(text, suggestion.start_line, suggestion.start_column);
  const std::size_t to = offset_of(text, suggestion.end_line, suggestion.end_column);
  std::string block = text.substr(from, to - from);
  const bool awaits = block.find("await") != std::string::npos;
  std::string call(syntax.call);
  std::string open(syntax.open);
  if (awaits) {
    call = "await " + call;
    open.insert(1, "async ");
  }
  if (syntax.reindent) block = reindented(block, suggestion.start_column - 1);
  std::string result = text.substr(0, from) + call + text.substr(to);
  const std::string function = open + block + std::string(syntax.close);
  if (syntax.in_class) {
    const std::size_t brace = result.rfind('}');
    return result.substr(0, brace) + function + result.substr(brace);
  }
  if (!result.ends_with('\n')) result += '\n';
  // A file that leaves PHP mode at its end enters it again for the new function.
  const std::size_t leaves = result.rfind("?>");
  if (leaves != std::string::npos && leaves > result.rfind("<?php")) result += "<?php\n";
  return result + function;
}

const Unit* find_unit(const std::vector<Unit>& units, const Unit& like) {
  for (const Unit& unit : units) {
    if (unit.name == like.name && unit.container == like.container && unit.line == like.line) {
      return &unit;
    }
  }
  return nullptr;
}

const Unit* find_named(const std::vector<Unit>& units, std::string_view name) {
  for (const Unit& unit : units) {
    // Java names a method with its parameter types.
    if (unit.name == name || unit.name == std::string(name) + "()") return &unit;
  }
  return nullptr;
}

// A bound below the default threshold, so that the fixtures give many units to check.
constexpr std::uint32_t kBound = 3;

// Applies every suggestion for every unit of the file over the bound, one at a time, and
// counts them per language in `checked`.
void check_file(const fs::path& path, std::map<std::string, std::size_t>& checked) {
  const LanguageDescriptor* language = for_path(path);
  if (language == nullptr) return;
  const Syntax* syntax = syntax_of(language->spec().name);
  if (syntax == nullptr) return;
  const std::string text = read_text(path);
  Parsers parsers;
  const AnalysisOptions suggesting{.toplevel = false, .suggest_above = kBound};
  const TextAnalysis before = analyze_text(parsers, *language, text, path.string(), suggesting);
  if (!before.parse_warnings.empty()) return;  // the change would be scored with its neighbours
  for (const Unit& unit : before.units) {
    for (const ExtractSuggestion& suggestion : unit.extractions) {
      SCOPED_TRACE(path.string() + ": " + qualified_name(unit) + ", " +
                   extraction_summary(suggestion) + " lines " +
                   std::to_string(suggestion.start_line) + "-" +
                   std::to_string(suggestion.end_line));
      const std::string changed = apply(text, suggestion, *syntax);
      const TextAnalysis after =
          analyze_text(parsers, *language, changed, path.string(), {.toplevel = false});
      const Unit* rest = find_unit(after.units, unit);
      const Unit* moved = find_named(after.units, kNewName);
      ASSERT_NE(rest, nullptr) << changed;
      ASSERT_NE(moved, nullptr) << changed;
      EXPECT_EQ(rest->score, suggestion.score_after) << changed;
      EXPECT_EQ(moved->score, suggestion.extracted_score) << changed;
      ++checked[std::string(language->spec().name)];
    }
  }
}

// Every fixture of the languages whose syntax the test writes; MARLOX_EXTRACTION_CORPUS
// may name further directories (separated by ':'), such as the benchmark corpora, to check
// on a larger body of code.
TEST(ExtractionPrediction, EverySuggestionScoresAsPredictedOnceApplied) {
  std::vector<fs::path> folders;
  for (const auto& folder : {"marlox-lang-go", "marlox-lang-java", "marlox-lang-php",
                             "marlox-lang-python", "marlox-lang-ts"}) {
    folders.push_back(fs::path(MARLOX_SOURCE_DIR) / folder / "fixtures");
  }
  if (const char* more = std::getenv("MARLOX_EXTRACTION_CORPUS")) {
    std::string_view list(more);
    while (!list.empty()) {
      const std::size_t colon = std::min(list.find(':'), list.size());
      if (colon > 0) folders.emplace_back(std::string(list.substr(0, colon)));
      list.remove_prefix(std::min(colon + 1, list.size()));
    }
  }
  std::map<std::string, std::size_t> checked;
  for (const fs::path& folder : folders) {
    const auto options = fs::directory_options::follow_directory_symlink;
    for (const auto& entry : fs::recursive_directory_iterator(folder, options)) {
      if (entry.is_regular_file()) check_file(entry.path(), checked);
    }
  }
  for (const auto& [language, count] : checked) {
    std::cout << language << ": " << count << " suggestions checked\n";
  }
  for (const std::string language : {"go", "java", "php", "python", "typescript"}) {
    EXPECT_GE(checked[language], 5u) << language << ": too few suggestions to check";
  }
}

struct RowCase {
  std::string_view name;
  std::string_view path;  // its extension picks the language
  std::string_view source;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> offered;  // lines, best first
};

// What a block may not take along: a jump to a loop, a label or a function outside it.
const RowCase kRowCases[] = {
    {"go: a continue of an outer loop ties the blocks around it",
     "a.go",
     "func f(xs []int) int {\n\ttotal := 0\n\tfor _, x := range xs {\n\t\tif x > 10 {\n"
     "\t\t\tif x > 100 {\n\t\t\t\tcontinue\n\t\t\t}\n\t\t\ttotal += x\n\t\t}\n\t}\n"
     "\treturn total\n}\n",
     {}},
    {"go: the same blocks without the jump",
     "a.go",
     "func f(xs []int) int {\n\ttotal := 0\n\tfor _, x := range xs {\n\t\tif x > 10 {\n"
     "\t\t\tif x > 100 {\n\t\t\t\ttotal--\n\t\t\t}\n\t\t\ttotal += x\n\t\t}\n\t}\n"
     "\treturn total\n}\n",
     {{5, 7}}},
    {"go: a defer stays in its function",
     "a.go",
     "func g(xs []int) {\n\tfor _, x := range xs {\n\t\tif x > 0 {\n"
     "\t\t\tdefer fmt.Println(x)\n\t\t\tif x > 1 {\n\t\t\t\tx++\n\t\t\t}\n\t\t}\n\t}\n}\n",
     {{5, 7}}},
    {"go: a return is kept only by the statements that end the body",
     "a.go",
     "func h(a, b int) int {\n\tif a > 0 {\n\t\tif b > 0 {\n\t\t\treturn 1\n\t\t}\n\t}\n"
     "\tfor a > b {\n\t\tif a > 2 {\n\t\t\treturn a\n\t\t}\n\t\ta--\n\t}\n\treturn 0\n}\n",
     {{7, 13}}},
    {"python: a yield stays in its generator",
     "a.py",
     "def gen(xs):\n    for x in xs:\n        if x:\n            yield x\n        if x > 1:\n"
     "            if x > 2:\n                print(x)\n",
     {{5, 7}}},
    {"python: a break of the loop around",
     "a.py",
     "def brk(xs):\n    for x in xs:\n        if x:\n            break\n        while x:\n"
     "            x -= 1\n            if x > 3:\n                x = 0\n",
     {{5, 8}}},
    {"typescript: a labelled continue of an outer loop",
     "a.ts",
     "function t(rows: number[][]): number {\n  let n = 0;\n  outer: for (const row of rows) {\n"
     "    for (const x of row) {\n      if (x < 0) continue outer;\n      if (x > 9) {\n"
     "        n += x > 99 ? 2 : 1;\n      }\n    }\n  }\n  return n;\n}\n",
     {{6, 8}}},
    {"typescript: an await goes along into an async function",
     "a.ts",
     "async function load(u: string) {\n  if (u) {\n    const r = get(u);\n"
     "    if ((await ok(r)) && r.size) {\n      log(r);\n    }\n  }\n}\n",
     {{4, 6}}},
    {"typescript: a yield stays in its generator",
     "a.ts",
     "function* load(u: string) {\n  if (u) {\n    const r = get(u);\n"
     "    if ((yield r) && r.size) {\n      log(r);\n    }\n  }\n}\n",
     {}},
};

TEST(ExtractionRows, JumpsOutOfABlockKeepItInPlace) {
  for (const RowCase& row : kRowCases) {
    SCOPED_TRACE(row.name);
    const LanguageDescriptor* language = for_path(row.path);
    ASSERT_NE(language, nullptr);
    Parsers parsers;
    const TextAnalysis analysis = analyze_text(parsers, *language, row.source, row.path,
                                               {.toplevel = false, .suggest_above = 0});
    ASSERT_EQ(analysis.units.size(), 1u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> offered;
    for (const ExtractSuggestion& suggestion : analysis.units[0].extractions) {
      offered.emplace_back(suggestion.start_line, suggestion.end_line);
    }
    EXPECT_EQ(offered, row.offered);
  }
}

}  // namespace
}  // namespace marlox
