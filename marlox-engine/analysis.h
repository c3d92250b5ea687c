#pragma once

// The one road from a text to its units: decoding, the generated-file test, the parse (with
// its time budget and repair), the analysis and the numbering of repeated names. The scan,
// standard input and the editor server all take it.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-base/function_ref.h"
#include "marlox-core/descriptor.h"
#include "marlox-core/score_memo.h"
#include "marlox-core/suppression.h"
#include "marlox-core/unit.h"

namespace marlox {

// One tree-sitter parser per compiled language, created on demand. One thread at a time.
class Parsers {
 public:
  Parsers() = default;
  Parsers(const Parsers&) = delete;
  Parsers& operator=(const Parsers&) = delete;
  Parsers(Parsers&& other) noexcept;
  Parsers& operator=(Parsers&& other) noexcept;  // swaps, so no parser is leaked
  ~Parsers();

  TSParser* get(const CompiledLanguage& compiled);

 private:
  std::map<const CompiledLanguage*, TSParser*> parsers_;
};

// Where the parser could not read the code of one parse: a file, or a script region of a
// Vue file.
struct ParseWarning {
  std::uint32_t line = 0;    // 1-based, of the first place in document order
  std::uint32_t column = 0;  // 1-based, in bytes from the start of the line
  std::size_t places = 0;
  bool script_region = false;

  bool operator==(const ParseWarning&) const = default;
};

// What a parse warning tells, after "<path>:<line>:<column>: ".
std::string parse_warning_message(const ParseWarning& warning);

// What to look for in a text besides its units.
struct AnalysisOptions {
  bool toplevel = true;        // score the "<toplevel>" pseudo-unit
  bool explain = false;        // every unit carries the increments of its score
  bool stray_markers = false;  // keep the marker comments that no unit takes up
  bool parse_warnings = true;  // tell where the parser could not read the code
  // Units that score more carry the blocks that could move into functions of their own.
  std::optional<std::uint32_t> suggest_above = std::nullopt;
};

// What one text gives. It depends on nothing but the text, its language and the options:
// not on the file's path, key or domain, which are attached afterwards.
struct TextAnalysis {
  bool generated = false;             // the language calls the text generated: nothing scored
  std::vector<std::string> warnings;  // each begins with the text's display path and ": "
  std::vector<Unit> units;            // numbered, in source order
  std::vector<StrayMarker> strays;
  std::vector<ParseWarning> parse_warnings;
  bool over_budget = false;  // a parse ran out of time: the result depends on the machine
};

// A syntax tree of the whole text that the caller keeps in step with edits, and the memo of
// unit scores kept with it: the editor server parses a buffer again only where it changed.
struct KeptTree {
  // The tree of the current text, from the given parser; nothing when the parse ran over its
  // time budget.
  FunctionRef<const TSTree*(TSParser*)> tree;
  ScoreMemo* memo = nullptr;
};

// Nothing when `bytes` are valid UTF-8 (use them as they are); otherwise the lossy
// conversion, with a warning naming `display`.
std::optional<std::string> decode(std::string_view bytes, std::string_view display,
                                  std::vector<std::string>& warnings);

// Analyses a decoded text of `language`; warnings name `display`. A language that parses the
// text whole takes the tree from `kept` when given one; one that extracts regions (Vue)
// parses them afresh.
TextAnalysis analyze_text(Parsers& parsers, const LanguageDescriptor& language,
                          std::string_view text, std::string_view display,
                          const AnalysisOptions& options, const KeptTree* kept = nullptr);

// Decodes `bytes`, then analyses them as `analyze_text` does.
TextAnalysis analyze_bytes(Parsers& parsers, const LanguageDescriptor& language,
                           std::string_view bytes, std::string_view display,
                           const AnalysisOptions& options);

}  // namespace marlox
