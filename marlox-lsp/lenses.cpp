#include <string>

#include "marlox-core/collect.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"

namespace marlox::lsp {

namespace {

std::string lens_title(const JudgedUnit& judged) {
  std::string title = "complexity " + std::to_string(judged.finding.unit.score);
  if (judged.finding.unit.score > judged.threshold) {
    title += " > " + std::to_string(judged.threshold);
  }
  return title;
}

bool shown(const JudgedUnit& judged, const Settings& settings) {
  return judged.finding.unit.score >= settings.code_lens_fraction * judged.threshold;
}

}  // namespace

Json code_lenses(const Document& document, const Analysis& analysis, Encoding encoding,
                 const Settings& settings) {
  Json list = Json::array();
  if (!settings.code_lens) return list;
  for (const JudgedUnit& judged : analysis.units) {
    if (judged.finding.unit.name == kToplevelName || !shown(judged, settings)) continue;
    const Range range = to_range(document, name_span(document, judged.finding.unit), encoding);
    // A command without an action: clients show its title, and clicking it does nothing.
    list.push_back(Json{{"range", to_json(range)},
                        {"command", {{"title", lens_title(judged)}, {"command", ""}}}});
  }
  return list;
}

}  // namespace marlox::lsp
