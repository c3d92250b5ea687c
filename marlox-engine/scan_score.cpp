#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

#include "marlox-base/files.h"
#include "marlox-core/collect.h"
#include "marlox-core/parse.h"
#include "marlox-core/parse_errors.h"
#include "marlox-core/repair.h"
#include "marlox-core/walk.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/scan_cache.h"

namespace marlox {

namespace {

constexpr std::uint32_t kOldestAbi = 13;
constexpr std::uint32_t kNewestAbi = 15;

// The limits one file ran into while it was parsed and analyzed.
struct LimitsHit {
  bool over_budget = false;  // a parse was stopped: the region or file is not scored
  bool too_deep = false;     // code below `kMaxTreeDepth` levels is not scored
};

// What the parses of one file note besides its units; the lists are filled only when given.
struct FileNotes {
  LimitsHit limits;
  std::vector<StrayMarker>* strays = nullptr;
  std::vector<ParseWarning>* parse_warnings = nullptr;
};

// A tree without error nodes is answered by one flag of its root.
void note_parse_errors(const TSTree* tree, bool script_region, FileNotes& notes) {
  if (!notes.parse_warnings) return;
  if (const auto found = find_parse_errors(ts_tree_root_node(tree))) {
    notes.parse_warnings->push_back(
        ParseWarning{found->line(), found->column(), found->places, script_region});
  }
}

std::string read_error(std::string_view display, const Error& failure) {
  std::string text(display);
  text += ": ";
  text += failure.message;
  return text;
}

// Parses `source` restricted to `ranges` (none: the whole text) and collects its units,
// with repeated names not yet numbered. A refused range list, a parse without tree or a
// parse over its time budget gives no units.
std::vector<Unit> parse_and_analyze(TSParser* parser, std::string_view source,
                                    const CompiledLanguage& compiled, bool toplevel, bool explain,
                                    std::span<const TSRange> ranges, FileNotes& notes) {
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) return {};
  if (!ts_parser_set_included_ranges(parser, ranges.data(),
                                     static_cast<std::uint32_t>(ranges.size()))) {
    return {};
  }
  const Parsed parsed = parse_repaired_within_budget(parser, source, compiled);
  if (parsed.end == ParseEnd::OverBudget) notes.limits.over_budget = true;
  if (!parsed.tree) return {};
  note_parse_errors(parsed.tree.get(), !ranges.empty(), notes);
  bool too_deep = false;
  std::vector<StrayMarker> found;
  std::vector<Unit> units = analyze_unnumbered(parsed.tree.get(), source, compiled, toplevel,
                                               explain, &too_deep, notes.strays ? &found : nullptr);
  notes.limits.too_deep = notes.limits.too_deep || too_deep;
  if (notes.strays) notes.strays->insert(notes.strays->end(), found.begin(), found.end());
  return units;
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

std::vector<Unit> score_regions(Parsers& parsers, const CompiledLanguage& compiled,
                                std::string_view text, bool toplevel, bool explain,
                                const std::vector<TSRange>& regions, FileNotes& notes) {
  TSParser* parser = parsers.get(compiled);
  std::vector<Unit> units;
  for (const TSRange& region : regions) {
    auto part =
        parse_and_analyze(parser, text, compiled, toplevel, explain, std::span(&region, 1), notes);
    units.insert(units.end(), std::make_move_iterator(part.begin()),
                 std::make_move_iterator(part.end()));
  }
  merge_toplevel(units);
  // One numbering over the whole file, so that repeated names stay unique across regions.
  disambiguate(units);
  return units;
}

// Decodes and scores the bytes of one file.
FileResult score_file(Parsers& parsers, const PlannedFile& file, const std::string& raw,
                      bool explain) {
  FileResult result;
  const std::optional<std::string> decoded = decode(raw, file.display, result.warnings);
  const std::string_view text = decoded ? std::string_view(*decoded) : std::string_view(raw);
  if (file.language->is_generated(text)) {
    result.generated = true;
    return result;
  }
  const std::size_t earlier = result.warnings.size();
  result.units =
      score_source(parsers, *file.language, text, file.toplevel, file.display, result.warnings,
                   explain, file.stray_markers ? &result.strays : nullptr,
                   file.parse_warnings ? &result.parse_warnings : nullptr);
  const std::string stopped = file.display + ": " + over_budget_warning(text.size());
  result.over_budget = std::find(result.warnings.begin() + static_cast<std::ptrdiff_t>(earlier),
                                 result.warnings.end(), stopped) != result.warnings.end();
  return result;
}

// The file's result from the cache, or scored and then stored; a cache entry that cannot be
// read back adds its warning to `cache_warnings`.
FileResult cached_or_scored(Parsers& parsers, const PlannedFile& file, const std::string& raw,
                            bool explain, const ScanCache& cache,
                            std::vector<std::string>& cache_warnings) {
  const cache::Key key = result_key(cache, file, raw, explain);
  if (auto payload = cache.store->load(key, cache_warnings)) {
    if (auto result = decode_result(*payload, file.display, cache.languages)) {
      return std::move(*result);
    }
    cache.store->warn_damaged(key, cache_warnings);
  }
  FileResult result = score_file(parsers, file, raw, explain);
  if (auto payload = encode_result(result, file.display)) cache.store->save(key, *payload);
  return result;
}

// The job's result with the file's path, key and domain attached to what it found.
Scored attach(const PlannedFile& file, FileResult&& result) {
  Scored scored;
  scored.warnings = std::move(result.warnings);
  if (result.generated) return scored;
  scored.display = file.display;
  scored.key = file.key;
  for (const Unit& unit : result.units) scored.units.add(unit);
  scored.units.seal();
  for (StrayMarker& marker : result.strays) {
    scored.stray_markers.push_back(
        LocatedMarker{file.display, file.key, std::move(marker), file.domain});
  }
  for (const ParseWarning& warning : result.parse_warnings) {
    scored.parse_warnings.push_back(
        LocatedParseWarning{file.display, file.key, warning, file.domain});
  }
  scored.scanned = file.domain;
  return scored;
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

std::vector<Unit> score_source(Parsers& parsers, const LanguageDescriptor& language,
                               std::string_view text, bool toplevel, std::string_view display,
                               std::vector<std::string>& warnings, bool explain,
                               std::vector<StrayMarker>* strays,
                               std::vector<ParseWarning>* parse_warnings) {
  std::optional<Extraction> extraction = language.extract(text);
  FileNotes notes{{}, strays, parse_warnings};
  if (!extraction) {
    const CompiledLanguage& compiled = language.compiled();
    std::vector<Unit> units =
        parse_and_analyze(parsers.get(compiled), text, compiled, toplevel, explain, {}, notes);
    warn_about_limits(notes.limits, display, text.size(), warnings);
    disambiguate(units);
    return units;
  }
  if (extraction->warning) {
    std::string warning(display);
    warning += ": ";
    warning += *extraction->warning;
    warnings.push_back(std::move(warning));
  }
  if (extraction->regions.empty()) return {};
  const CompiledLanguage& compiled =
      extraction->compiled ? *extraction->compiled : language.compiled();
  std::vector<Unit> units =
      score_regions(parsers, compiled, text, toplevel, explain, extraction->regions, notes);
  warn_about_limits(notes.limits, display, text.size(), warnings);
  return units;
}

Scored score(Parsers& parsers, const Planned& job, bool explain, const ScanCache* cache) {
  if (const auto* error = std::get_if<PlannedError>(&job)) {
    Scored scored;
    scored.error = error->message;
    return scored;
  }
  const auto& file = std::get<PlannedFile>(job);
  auto bytes = read_file(file.path, ReadOptions{.limit = kSourceFileLimit, .kind = "source file"});
  if (!bytes) {
    Scored scored;
    scored.error = read_error(file.display, bytes.error());
    return scored;
  }
  const std::string& raw = *bytes;
  if (!cache) return attach(file, score_file(parsers, file, raw, explain));
  std::vector<std::string> cache_warnings;
  FileResult result = cached_or_scored(parsers, file, raw, explain, *cache, cache_warnings);
  result.warnings.insert(result.warnings.begin(), cache_warnings.begin(), cache_warnings.end());
  return attach(file, std::move(result));
}

}  // namespace marlox
