/*
 * Answers a hover on a unit's name with the first analysed unit whose name range holds the
 * position. The answer is a markdown headline of score, threshold and baseline, followed by the
 * unit's increment lines in a text block, plus extraction lines when the unit is over its
 * threshold.
 */
#include <string>

#include "marlox-core/collect.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"
#include "marlox-report/text_report.h"

namespace marlox::lsp {

namespace {

// For a score of 18, a threshold of 15 and a recorded 20, this ends "cognitive complexity 18
// (threshold 15, baseline 20)".
std::string headline(const JudgedUnit& judged) {
  const Unit& unit = judged.finding.unit;
  std::string line = "`" + qualified_name(unit) + "`: cognitive complexity " +
                     std::to_string(unit.score) + " (threshold " + std::to_string(judged.threshold);
  if (judged.recorded) line += ", baseline " + std::to_string(*judged.recorded);
  return line + ")";
}

}  // namespace

Json hover(const Document& document, const Analysis& analysis, Position position,
           Encoding encoding) {
  for (const JudgedUnit& judged : analysis.units) {
    // The top-level unit has no name to hover over.
    if (judged.finding.unit.name == kToplevelName) continue;
    const Range range = to_range(document, name_span(document, judged.finding.unit), encoding);
    if (!contains(range, position)) continue;
    std::string text = headline(judged);
    std::string lines = explain_lines(judged.finding);
    if (judged.finding.unit.score > judged.threshold) lines += extraction_lines(judged.finding);
    // The fenced block is added only when there are lines to show.
    if (!lines.empty()) text += "\n\n```text\n" + lines + "```";
    return Json{{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", to_json(range)}};
  }
  // Null tells the client there is no hover here.
  return nullptr;
}

}  // namespace marlox::lsp
