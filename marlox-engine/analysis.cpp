#include "marlox-engine/analysis.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

#include "marlox-base/utf8.h"
#include "marlox-core/collect.h"
#include "marlox-core/parse.h"
#include "marlox-core/parse_errors.h"
#include "marlox-core/repair.h"
#include "marlox-core/walk.h"

namespace marlox {

namespace {

constexpr std::uint32_t kOldestAbi = 13;
constexpr std::uint32_t kNewestAbi = 15;

// The limits one text ran into while it was parsed and analysed.
struct LimitsHit {
  bool over_budget = false;  // a parse was stopped: the region or text is not scored
  bool too_deep = false;     // code below `kMaxTreeDepth` levels is not scored
};

// What the parses of one text note besides its units; the lists are filled only when given.
struct TextNotes {
  LimitsHit limits;
  std::vector<StrayMarker>* strays = nullptr;
  std::vector<ParseWarning>* parse_warnings = nullptr;
};

// A tree without error nodes is answered by one flag of its root.
void note_parse_errors(const TSTree* tree, bool script_region, TextNotes& notes) {
  if (!notes.parse_warnings) return;
  if (const auto found = find_parse_errors(ts_tree_root_node(tree))) {
    notes.parse_warnings->push_back(
        ParseWarning{found->line(), found->column(), found->places, script_region});
  }
}

// The units of one tree, with repeated names not yet numbered.
std::vector<Unit> analyze_tree(const TSTree* tree, std::string_view source,
                               const CompiledLanguage& compiled, const AnalysisOptions& options,
                               bool script_region, TextNotes& notes, ScoreMemo* memo = nullptr) {
  note_parse_errors(tree, script_region, notes);
  bool too_deep = false;
  std::vector<StrayMarker> found;
  std::vector<Unit> units =
      analyze_unnumbered(tree, source, compiled, options.toplevel, options.explain, &too_deep,
                         notes.strays ? &found : nullptr, memo, options.suggest_above);
  notes.limits.too_deep = notes.limits.too_deep || too_deep;
  if (notes.strays) notes.strays->insert(notes.strays->end(), found.begin(), found.end());
  return units;
}

// Parses `source` restricted to `ranges` (none: the whole text) and collects its units,
// with repeated names not yet numbered. A refused range list, a parse without tree or a
// parse over its time budget gives no units.
std::vector<Unit> parse_and_analyze(TSParser* parser, std::string_view source,
                                    const CompiledLanguage& compiled,
                                    const AnalysisOptions& options, std::span<const TSRange> ranges,
                                    TextNotes& notes) {
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) return {};
  if (!ts_parser_set_included_ranges(parser, ranges.data(),
                                     static_cast<std::uint32_t>(ranges.size()))) {
    return {};
  }
  const Parsed parsed = parse_repaired_within_budget(parser, source, compiled);
  if (parsed.end == ParseEnd::OverBudget) notes.limits.over_budget = true;
  if (!parsed.tree) return {};
  return analyze_tree(parsed.tree.get(), source, compiled, options, !ranges.empty(), notes);
}

void warn_about_limits(const LimitsHit& limits, std::string_view display, std::size_t bytes,
                       std::vector<std::string>& warnings) {
  if (limits.over_budget) {
    warnings.push_back(std::string(display) + ": " + over_budget_warning(bytes));
  }
  if (limits.too_deep) {
    warnings.push_back(std::string(display) + ": nested deeper than " +
                       std::to_string(kMaxTreeDepth) + " syntax levels or " +
                       std::to_string(kMaxContainerDepth) +
                       " containers; the code below is not scored");
  }
}

// Folds the "<toplevel>" records of several regions into the first one: scores add up,
// the last line is the furthest, the first marker found applies, and the increments of
// every region follow each other in region order.
void merge_toplevel(std::vector<Unit>& units) {
  const auto is_toplevel = [](const Unit& unit) { return unit.name == kToplevelName; };
  const auto first = std::find_if(units.begin(), units.end(), is_toplevel);
  if (first == units.end()) return;

  std::uint64_t score = 0;
  std::uint32_t end_line = first->end_line;
  const Suppression* suppression = nullptr;
  for (auto it = first; it != units.end(); ++it) {
    if (!is_toplevel(*it)) continue;
    score += it->score;
    end_line = std::max(end_line, it->end_line);
    if (it != first) {
      first->increments.insert(first->increments.end(),
                               std::make_move_iterator(it->increments.begin()),
                               std::make_move_iterator(it->increments.end()));
    }
    if (!suppression && it->suppression.state != SuppressionState::NotMarked) {
      suppression = &it->suppression;
    }
  }
  first->score = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(score, std::numeric_limits<std::uint32_t>::max()));
  first->end_line = end_line;
  if (suppression && suppression != &first->suppression) first->suppression = *suppression;

  const auto kept = std::remove_if(std::next(first), units.end(), is_toplevel);
  units.erase(kept, units.end());
}

std::vector<Unit> analyze_regions(Parsers& parsers, const CompiledLanguage& compiled,
                                  std::string_view text, const AnalysisOptions& options,
                                  const std::vector<TSRange>& regions, TextNotes& notes) {
  TSParser* parser = parsers.get(compiled);
  std::vector<Unit> units;
  for (const TSRange& region : regions) {
    auto part = parse_and_analyze(parser, text, compiled, options, std::span(&region, 1), notes);
    units.insert(units.end(), std::make_move_iterator(part.begin()),
                 std::make_move_iterator(part.end()));
  }
  merge_toplevel(units);
  return units;
}

// The units of a language parsed as one whole text: from the caller's kept tree when there
// is one, else from a parse of its own.
std::vector<Unit> analyze_whole(Parsers& parsers, const CompiledLanguage& compiled,
                                std::string_view text, const AnalysisOptions& options,
                                const KeptTree* kept, TextNotes& notes) {
  TSParser* parser = parsers.get(compiled);
  if (!kept) return parse_and_analyze(parser, text, compiled, options, {}, notes);
  const TSTree* tree = kept->tree(parser);
  if (!tree) {
    notes.limits.over_budget = true;
    return {};
  }
  return analyze_tree(tree, text, compiled, options, false, notes, kept->memo);
}

// The units of the text's script regions, after the warning of their extraction.
std::vector<Unit> analyze_extracted(Parsers& parsers, const LanguageDescriptor& language,
                                    const Extraction& extraction, std::string_view text,
                                    std::string_view display, const AnalysisOptions& options,
                                    TextAnalysis& analysis, TextNotes& notes) {
  if (extraction.warning) {
    std::string warning(display);
    warning += ": ";
    warning += *extraction.warning;
    analysis.warnings.push_back(std::move(warning));
  }
  if (extraction.regions.empty()) return {};
  const CompiledLanguage& compiled =
      extraction.compiled ? *extraction.compiled : language.compiled();
  return analyze_regions(parsers, compiled, text, options, extraction.regions, notes);
}

}  // namespace

Parsers::Parsers(Parsers&& other) noexcept : parsers_(std::exchange(other.parsers_, {})) {}

Parsers& Parsers::operator=(Parsers&& other) noexcept {
  parsers_.swap(other.parsers_);
  return *this;
}

Parsers::~Parsers() {
  for (auto& [compiled, parser] : parsers_) ts_parser_delete(parser);
}

TSParser* Parsers::get(const CompiledLanguage& compiled) {
  if (const auto found = parsers_.find(&compiled); found != parsers_.end()) return found->second;
  TSParser* parser = ts_parser_new();
  const std::uint32_t abi = compiled.language ? ts_language_abi_version(compiled.language) : 0;
  if (abi < kOldestAbi || abi > kNewestAbi || !ts_parser_set_language(parser, compiled.language)) {
    ts_parser_delete(parser);
    // Only a mismatched build gets here: the grammar and the runtime disagree.
    throw std::logic_error("compiled grammar loads");
  }
  parsers_.emplace(&compiled, parser);
  return parser;
}

std::string parse_warning_message(const ParseWarning& warning) {
  const char* where = warning.script_region ? "in the script block" : "in the file";
  return "the parser could not read the code here (" + std::to_string(warning.places) +
         " place(s) " + where +
         "); units from here on may be missing or scored with their neighbours";
}

std::optional<std::string> decode(std::string_view bytes, std::string_view display,
                                  std::vector<std::string>& warnings) {
  if (is_valid_utf8(bytes)) return std::nullopt;
  std::string warning(display);
  warning += ": not valid UTF-8, undecodable bytes were replaced";
  warnings.push_back(std::move(warning));
  return lossy_utf8(bytes);
}

TextAnalysis analyze_text(Parsers& parsers, const LanguageDescriptor& language,
                          std::string_view text, std::string_view display,
                          const AnalysisOptions& options, const KeptTree* kept) {
  TextAnalysis analysis;
  if (language.is_generated(text)) {
    analysis.generated = true;
    return analysis;
  }
  TextNotes notes{{},
                  options.stray_markers ? &analysis.strays : nullptr,
                  options.parse_warnings ? &analysis.parse_warnings : nullptr};
  const std::optional<Extraction> extraction = language.extract(text);
  analysis.units = extraction
                       ? analyze_extracted(parsers, language, *extraction, text, display, options,
                                           analysis, notes)
                       : analyze_whole(parsers, language.compiled(), text, options, kept, notes);
  warn_about_limits(notes.limits, display, text.size(), analysis.warnings);
  analysis.over_budget = notes.limits.over_budget;
  // One numbering over the whole text, so that repeated names stay unique across regions.
  disambiguate(analysis.units);
  return analysis;
}

TextAnalysis analyze_bytes(Parsers& parsers, const LanguageDescriptor& language,
                           std::string_view bytes, std::string_view display,
                           const AnalysisOptions& options) {
  std::vector<std::string> warnings;
  const std::optional<std::string> decoded = decode(bytes, display, warnings);
  TextAnalysis analysis =
      analyze_text(parsers, language, decoded ? *decoded : bytes, display, options);
  warnings.insert(warnings.end(), std::make_move_iterator(analysis.warnings.begin()),
                  std::make_move_iterator(analysis.warnings.end()));
  analysis.warnings = std::move(warnings);
  return analysis;
}

}  // namespace marlox
