/*
 * Serializes units and stray markers field by field through RecordWriter, and reads them back
 * through RecordReader in the same order. Each reader pulls its fixed fields before checking any
 * of them, and returns nothing if any read failed, so one bad field refuses the whole record.
 * Enums are bounded by their last enumerator, a unit's language must be one of the caller's ids,
 * and the increment and extraction lists are prefixed by their counts. Writers and readers must
 * stay in step: a field added on one side needs the same position on the other.
 */
#include "marlox-core/unit_codec.h"

#include <algorithm>
#include <limits>

namespace marlox {

namespace {

// Accepts only the values 0 through `last`, so it relies on enumerators numbered contiguously from
// 0; with SuppressionState::Marked (2) as `last`, a stored 3 is refused.
template <class Enum>
std::optional<Enum> read_enum(RecordReader& in, Enum last) {
  const auto value = in.number();
  if (!value || *value > static_cast<std::uint64_t>(last)) return std::nullopt;
  return static_cast<Enum>(*value);
}

void write_optional_text(RecordWriter& out, const std::optional<std::string>& value) {
  out.flag(value.has_value());
  if (value) out.text(*value);
}

// The outer optional reports a failed read and the inner one is the decoded value, so an absent
// string (flag false) is kept apart from a broken record.
std::optional<std::optional<std::string>> read_optional_text(RecordReader& in) {
  const auto present = in.flag();
  if (!present) return std::nullopt;
  if (!*present) return std::optional<std::string>();
  auto value = in.text();
  if (!value) return std::nullopt;
  return std::optional<std::string>(std::move(*value));
}

void write_increment(RecordWriter& out, const Increment& increment) {
  out.number(increment.line);
  out.number(increment.column);
  out.number(increment.increment);
  out.number(increment.nesting);
  out.number(static_cast<std::uint64_t>(increment.kind));
  out.text(increment.detail);
}

// Reads in write_increment's order, and the braced initializer must follow Increment's member
// order.
std::optional<Increment> read_increment(RecordReader& in) {
  Increment increment;
  const auto line = in.number32();
  const auto column = in.number32();
  const auto added = in.number32();
  const auto nesting = in.number32();
  const auto kind = read_enum(in, IncrementKind::Recursion);
  auto detail = in.text();
  if (!line || !column || !added || !nesting || !kind || !detail) return std::nullopt;
  return Increment{*line, *column, *added, *nesting, *kind, std::move(*detail)};
}

void write_extraction(RecordWriter& out, const ExtractSuggestion& suggestion) {
  out.number(suggestion.start_line);
  out.number(suggestion.start_column);
  out.number(suggestion.end_line);
  out.number(suggestion.end_column);
  out.number(suggestion.score_after);
  out.number(suggestion.extracted_score);
  out.number(suggestion.statements);
  out.text(suggestion.opener);
}

std::optional<ExtractSuggestion> read_extraction(RecordReader& in) {
  const auto start_line = in.number32();
  const auto start_column = in.number32();
  const auto end_line = in.number32();
  const auto end_column = in.number32();
  const auto score_after = in.number32();
  const auto extracted_score = in.number32();
  const auto statements = in.number32();
  auto opener = in.text();
  if (!start_line || !start_column || !end_line || !end_column || !score_after ||
      !extracted_score || !statements || !opener) {
    return std::nullopt;
  }
  return ExtractSuggestion{*start_line,  *start_column,    *end_line,   *end_column,
                           *score_after, *extracted_score, *statements, std::move(*opener)};
}

// Returns the matching element of `languages` rather than `name`, so the unit's view points into
// the caller's list.
std::optional<std::string_view> known_language(std::string_view name,
                                               std::span<const std::string_view> languages) {
  const auto found = std::find(languages.begin(), languages.end(), name);
  if (found == languages.end()) return std::nullopt;
  return *found;
}

}  // namespace

// This sequence is the record format, and read_unit reads it in the same order. The counts come
// before the increments and the extractions so the reader knows how many to read.
void write_unit(RecordWriter& out, const Unit& unit) {
  out.text(unit.name);
  write_optional_text(out, unit.container);
  out.number(static_cast<std::uint64_t>(unit.suppression.state));
  out.text(unit.suppression.reason);
  out.text(unit.language);
  out.number(unit.line);
  out.number(unit.end_line);
  out.number(unit.score);
  out.number(static_cast<std::uint64_t>(unit.origin));
  out.number(unit.increments.size());
  for (const Increment& increment : unit.increments) write_increment(out, increment);
  out.number(unit.extractions.size());
  for (const ExtractSuggestion& suggestion : unit.extractions) write_extraction(out, suggestion);
}

std::optional<Unit> read_unit(RecordReader& in, std::span<const std::string_view> languages) {
  Unit unit;
  auto name = in.text();
  auto container = read_optional_text(in);
  const auto state = read_enum(in, SuppressionState::Marked);
  auto reason = in.text();
  const auto language_name = in.text();
  const auto line = in.number32();
  const auto end_line = in.number32();
  const auto score = in.number32();
  const auto origin = read_enum(in, NameOrigin::Toplevel);
  // Only the increment count is read before validation; the extraction count follows the
  // increments, as it was written.
  const auto increments = in.number();
  if (!name || !container || !state || !reason || !language_name || !line || !end_line || !score ||
      !origin || !increments) {
    return std::nullopt;
  }
  // A well-formed record that names a language outside `languages` is still refused, e.g. "cobol"
  // against {"go", "vue"}.
  const auto language = known_language(*language_name, languages);
  if (!language) return std::nullopt;
  unit.name = std::move(*name);
  unit.container = std::move(*container);
  unit.suppression = Suppression{*state, std::move(*reason)};
  unit.language = *language;
  unit.line = *line;
  unit.end_line = *end_line;
  unit.score = *score;
  unit.origin = *origin;
  // A failed element ends the whole read, so a count larger than the bytes left fails at the first
  // element that runs out.
  for (std::uint64_t i = 0; i < *increments; ++i) {
    auto increment = read_increment(in);
    if (!increment) return std::nullopt;
    unit.increments.push_back(std::move(*increment));
  }
  const auto extractions = in.number();
  if (!extractions) return std::nullopt;
  for (std::uint64_t i = 0; i < *extractions; ++i) {
    auto suggestion = read_extraction(in);
    if (!suggestion) return std::nullopt;
    unit.extractions.push_back(std::move(*suggestion));
  }
  return unit;
}

// Uses the same flag-then-text form for the optional reason as a unit's container.
void write_marker(RecordWriter& out, const StrayMarker& marker) {
  out.number(marker.line);
  write_optional_text(out, marker.reason);
}

std::optional<StrayMarker> read_marker(RecordReader& in) {
  const auto line = in.number32();
  auto reason = read_optional_text(in);
  if (!line || !reason) return std::nullopt;
  return StrayMarker{*line, std::move(*reason)};
}

}  // namespace marlox
