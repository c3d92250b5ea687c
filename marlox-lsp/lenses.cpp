/*
 * Builds code lenses: a score lens over each unit's name once its score reaches a fraction of its
 * threshold. Each unit over its threshold also gets one lens per extraction suggestion, placed
 * over the first line of the block, whose command carries the document uri and the block's range.
 * `selection_request` turns those arguments back into `window/showDocument` parameters.
 */
#include <algorithm>
#include <string>

#include "marlox-core/collect.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"
#include "marlox-report/report.h"

namespace marlox::lsp {

namespace {

// A score of 18 with a threshold of 15 gives "complexity 18 > 15"; a score of 12 gives "complexity
// 12".
std::string lens_title(const JudgedUnit& judged) {
  std::string title = "complexity " + std::to_string(judged.finding.unit.score);
  if (judged.finding.unit.score > judged.threshold) {
    title += " > " + std::to_string(judged.threshold);
  }
  return title;
}

// A unit is shown once its score reaches `code_lens_fraction` times its threshold.
bool shown(const JudgedUnit& judged, const Settings& settings) {
  return judged.finding.unit.score >= settings.code_lens_fraction * judged.threshold;
}

// Above the first line of a block that could move into a function of its own; clicking it
// selects the block, for the editor's own "extract function" to take from there.
Json extraction_lens(const Document& document, const ExtractSuggestion& suggestion,
                     Encoding encoding) {
  const LineIndex& lines = document.lines();
  const auto offset = [&](std::uint32_t line, std::uint32_t column) -> std::size_t {
    if (line == 0 || line > lines.line_count()) return document.text().size();
    return std::min(document.text().size(), std::size_t{lines.line_start(line - 1)} + column - 1);
  };
  const ByteSpan block{offset(suggestion.start_line, suggestion.start_column),
                       offset(suggestion.end_line, suggestion.end_column)};
  // The command selects the whole block, while the lens itself sits on the block's first line.
  const Json selection = to_json(to_range(document, block, encoding));
  return Json{
      {"range", to_json(to_range(document, line_span(document, suggestion.start_line), encoding))},
      {"command",
       {{"title", extraction_text(suggestion)},
        {"command", kSelectCommand},
        {"arguments", Json::array({document.uri(), selection})}}}};
}

}  // namespace

std::optional<Json> selection_request(const Json& arguments) {
  // Accepts only a string followed by an object with `start` and `end`; the range's contents are
  // passed on unchecked.
  if (!arguments.is_array() || arguments.size() != 2 || !arguments[0].is_string() ||
      !arguments[1].is_object() || !arguments[1].contains("start") ||
      !arguments[1].contains("end")) {
    return std::nullopt;
  }
  return Json{{"uri", arguments[0]}, {"takeFocus", true}, {"selection", arguments[1]}};
}

Json code_lenses(const Document& document, const Analysis& analysis, Encoding encoding,
                 const Settings& settings) {
  Json list = Json::array();
  // Disabled lenses give an empty array, not null.
  if (!settings.code_lens) return list;
  for (const JudgedUnit& judged : analysis.units) {
    if (judged.finding.unit.name == kToplevelName || !shown(judged, settings)) continue;
    const Range range = to_range(document, name_span(document, judged.finding.unit), encoding);
    // A command without an action: clients show its title, and clicking it does nothing.
    list.push_back(Json{{"range", to_json(range)},
                        {"command", {{"title", lens_title(judged)}, {"command", ""}}}});
    // Extraction lenses appear only for units over their threshold.
    if (judged.finding.unit.score <= judged.threshold) continue;
    for (const ExtractSuggestion& suggestion : judged.finding.unit.extractions) {
      list.push_back(extraction_lens(document, suggestion, encoding));
    }
  }
  return list;
}

}  // namespace marlox::lsp
