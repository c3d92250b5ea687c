/*
 * Converts positions and ranges to and from their JSON form, and merges user settings from a JSON
 * value into a copy of Settings. read_settings descends into a "marlox-lint" object when there is
 * one and otherwise reads the keys directly.
 */
#include "marlox-lsp/protocol.h"

#include <algorithm>
#include <limits>

namespace marlox::lsp {

Json to_json(Position position) {
  return Json{{"line", position.line}, {"character", position.character}};
}

Json to_json(const Range& range) {
  return Json{{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

Position position_from(const Json& value) {
  return Position{value.at("line").get<std::uint32_t>(),
                  value.at("character").get<std::uint32_t>()};
}

Range range_from(const Json& value) {
  return Range{position_from(value.at("start")), position_from(value.at("end"))};
}

Settings read_settings(Settings settings, const Json& value) {
  if (!value.is_object()) return settings;
  // If the nested object exists, its siblings are ignored, because the recursive result is
  // returned at once.
  if (auto nested = value.find("marlox-lint"); nested != value.end() && nested->is_object()) {
    return read_settings(settings, *nested);
  }
  if (auto debounce = value.find("debounce"); debounce != value.end() && debounce->is_number()) {
    // The value is clamped to 0–60000 and then truncated, so 150.9 becomes 150 ms and -5 becomes
    // 0.
    const double ms = std::clamp(debounce->get<double>(), 0.0, 60000.0);
    settings.debounce = std::chrono::milliseconds(static_cast<long long>(ms));
  }
  if (auto lens = value.find("codeLens"); lens != value.end()) {
    if (lens->is_boolean()) settings.code_lens = lens->get<bool>();
    if (lens->is_object()) {
      if (auto on = lens->find("enabled"); on != lens->end() && on->is_boolean()) {
        settings.code_lens = on->get<bool>();
      }
      if (auto fraction = lens->find("minFraction");
          fraction != lens->end() && fraction->is_number()) {
        // A negative fraction becomes 0. There is no upper bound.
        settings.code_lens_fraction = std::max(0.0, fraction->get<double>());
      }
    }
  }
  return settings;
}

}  // namespace marlox::lsp
