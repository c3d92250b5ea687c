/*
 * PackedUnits keeps units as serialized records in one RecordWriter buffer, alongside a count of
 * the records written. add appends one record, seal trims the buffer's spare capacity, and unpack
 * reads exactly count records back in order. While reading, unpack matches each unit's language
 * against the given list. Scored::findings unpacks its units into Located values that carry the
 * file's display path and key.
 */
#include <stdexcept>

#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace marlox {

void PackedUnits::add(const Unit& unit) {
  write_unit(out_, unit);
  ++count_;
}

void PackedUnits::seal() {
  // take moves the bytes out of the writer, so the writer is rebuilt around the trimmed string and
  // bytes() still sees every record.
  std::string bytes = out_.take();
  bytes.shrink_to_fit();
  out_ = RecordWriter(std::move(bytes));
}

void PackedUnits::unpack(std::span<const std::string_view> languages,
                         const std::function<void(Unit&&)>& take) const {
  RecordReader in(out_.bytes());
  for (std::size_t i = 0; i < count_; ++i) {
    std::optional<Unit> unit = read_unit(in, languages);
    // Only a unit of a language outside `languages` gets here: a caller's mistake.
    if (!unit) throw std::logic_error("packed units read back");
    take(std::move(*unit));
  }
}

std::vector<Located> Scored::findings() const {
  std::vector<Located> located;
  located.reserve(units.size());
  const std::vector<std::string_view> languages = language_ids();
  units.unpack(languages, [&](Unit&& unit) {
    // Every finding gets the file's domain index, or 0 when scanned is unset.
    located.push_back(Located{display, key, std::move(unit), scanned.value_or(0)});
  });
  return located;
}

}  // namespace marlox
