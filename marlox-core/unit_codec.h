#pragma once

// Unit records as bytes, for the result cache and for packing the units of a scan.

#include <optional>
#include <span>
#include <string_view>

#include "marlox-base/record_codec.h"
#include "marlox-core/suppression.h"
#include "marlox-core/unit.h"

namespace marlox {

// One unit record with its increments. The file's path and key are not part of it: they
// are the current run's, attached when the record is loaded.
void write_unit(RecordWriter& out, const Unit& unit);
// `languages`: the language ids a record may name; a record's `language` points into them.
std::optional<Unit> read_unit(RecordReader& in, std::span<const std::string_view> languages);

void write_marker(RecordWriter& out, const StrayMarker& marker);
std::optional<StrayMarker> read_marker(RecordReader& in);

}  // namespace marlox
