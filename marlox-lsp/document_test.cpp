#include "marlox-lsp/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "marlox-core/collect.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox::lsp {
namespace {

namespace fs = std::filesystem;

// The fixtures of every language parsed as one whole text (Vue's script blocks are
// extracted and parsed afresh, so they keep no tree between edits).
std::vector<fs::path> whole_text_fixtures() {
  std::vector<fs::path> files;
  for (const auto& module : fs::directory_iterator(MARLOX_SOURCE_DIR)) {
    const fs::path fixtures = module.path() / "fixtures";
    if (!module.path().filename().string().starts_with("marlox-lang-") ||
        !fs::is_directory(fixtures)) {
      continue;
    }
    for (const auto& entry : fs::directory_iterator(fixtures)) {
      const LanguageDescriptor* language = for_path(entry.path());
      if (language && !language->extract("").has_value()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Texts that make and break units, nesting, names, strings, comments and markers.
constexpr std::string_view kTyped[] = {
    "\n",
    " ",
    "x",
    "{",
    "}",
    "(",
    ")",
    ";",
    "\"",
    "'",
    "/*",
    "*/",
    "#",
    "//",
    "if (a && b || c) { f(); }\n",
    "\n// marlox-lint-ignore: kept\n",
    "class K {\n",
    "function g() { while (x) {} }\n",
    "func h() { for { if a { } } }\n",
    "def k(a):\n    if a and b:\n        return 1\n",
    "<?php ",
    "=> { if (y) {} }",
};

// The byte at or before `offset` where a character starts.
std::size_t char_start(const std::string& text, std::size_t offset) {
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    --offset;
  }
  return offset;
}

Change random_change(const Document& document, std::mt19937& random) {
  const std::string& text = document.text();
  const std::size_t start = char_start(text, random() % (text.size() + 1));
  std::size_t end = start;
  Change change;
  if (random() % 3 == 0) {
    end = char_start(text, std::min(text.size(), start + 1 + random() % 24));
  } else {
    change.text = kTyped[random() % std::size(kTyped)];
  }
  const LineIndex& lines = document.lines();
  change.range =
      Range{lines.position(text, start, Encoding::Utf8), lines.position(text, end, Encoding::Utf8)};
  return change;
}

struct Scored {
  std::vector<Unit> units;
  std::vector<StrayMarker> strays;
  bool too_deep = false;

  bool operator==(const Scored&) const = default;
};

// The first difference, for a failure message.
std::string difference(const Scored& a, const Scored& b) {
  const auto describe = [](const Unit& unit) {
    std::string text = std::to_string(unit.line) + "-" + std::to_string(unit.end_line) + " " +
                       qualified_name(unit) + " score " + std::to_string(unit.score) + " marked " +
                       std::to_string(static_cast<int>(unit.suppression.state)) + ":";
    for (const Increment& increment : unit.increments) {
      text += " +" + std::to_string(increment.increment) + "@" + std::to_string(increment.line) +
              ":" + std::to_string(increment.column);
    }
    return text;
  };
  for (std::size_t i = 0; i < std::max(a.units.size(), b.units.size()); ++i) {
    const std::string left = i < a.units.size() ? describe(a.units[i]) : "none";
    const std::string right = i < b.units.size() ? describe(b.units[i]) : "none";
    if (left != right) return "unit " + std::to_string(i) + ": " + left + "\n  vs " + right;
  }
  return "strays or depth differ";
}

Scored score(const TSTree* tree, std::string_view text, const CompiledLanguage& compiled,
             ScoreMemo* memo) {
  Scored scored;
  scored.units =
      analyze_unnumbered(tree, text, compiled, true, true, &scored.too_deep, &scored.strays, memo);
  return scored;
}

// The units that keep their scores from the last analysis are exactly what a full analysis
// of the tree gives, after any sequence of edits, one or several per parse.
TEST(Document, KeptScoresEqualAFullAnalysisAfterRandomEdits) {
  const std::vector<fs::path> fixtures = whole_text_fixtures();
  ASSERT_GT(fixtures.size(), 30u);
  std::size_t kept = 0;
  Parsers parsers;
  for (const fs::path& fixture : fixtures) {
    std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>()(fixture.filename())));
    const LanguageDescriptor& language = *for_path(fixture);
    const CompiledLanguage& compiled = language.compiled();
    Document document("file:///x", std::nullopt, language, 0, read(fixture));
    for (int round = 0; round < 40; ++round) {
      const int edits = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < edits; ++i)
        document.change(random_change(document, random), Encoding::Utf8);
      const TSTree* tree = document.tree(parsers.get(compiled));
      ASSERT_NE(tree, nullptr);
      kept += document.memo().size();
      const Scored partial = score(tree, document.text(), compiled, &document.memo());
      // The same tree: a parse of broken code that reused an old tree may recover from the
      // errors otherwise than a parse from scratch, which is the parser's affair.
      const Scored full = score(tree, document.text(), compiled, nullptr);
      ASSERT_TRUE(partial == full)
          << fixture << " after round " << round << ": " << difference(partial, full) << "\n"
          << document.text();
    }
  }
  // Most edits leave most units alone: the memo must have served them.
  EXPECT_GT(kept, fixtures.size() * 40);
}

}  // namespace
}  // namespace marlox::lsp
