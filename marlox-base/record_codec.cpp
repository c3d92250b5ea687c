/*
 * Encodes values as bytes and reads them back. The writer appends unsigned numbers seven bits per
 * byte, low group first, with the high bit marking that more bytes follow, and appends texts as a
 * length followed by the raw bytes. The reader consumes its view from the front, and any short or
 * malformed input empties the view and sets a failed flag that stays set.
 */
#include "marlox-base/record_codec.h"

#include <limits>

namespace marlox {

void RecordWriter::number(std::uint64_t value) {
  // Worked example: 300 is written as 0xAC (its low seven bits 0x2C plus the continuation bit),
  // then 0x02 (300 >> 7).
  while (value >= 0x80) {
    bytes_ += static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  bytes_ += static_cast<char>(value);
}

void RecordWriter::text(std::string_view value) {
  number(value.size());
  bytes_ += value;
}

std::optional<std::uint64_t> RecordReader::fail() {
  failed_ = true;
  bytes_ = {};
  return std::nullopt;
}

std::optional<std::uint64_t> RecordReader::number() {
  std::uint64_t value = 0;
  // At most ten bytes are read, for shifts 0 through 63; a tenth byte that still sets the
  // continuation bit fails the reader.
  for (int shift = 0; shift < 64; shift += 7) {
    if (failed_ || bytes_.empty()) return fail();
    const auto byte = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
  return fail();
}

std::optional<std::uint32_t> RecordReader::number32() {
  const auto value = number();
  if (!value) return std::nullopt;
  if (*value > std::numeric_limits<std::uint32_t>::max()) {
    fail();
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::string> RecordReader::text() {
  const auto size = number();
  if (!size) return std::nullopt;
  // A length longer than what remains means the input was cut short, so the reader fails rather
  // than returning part of the text.
  if (*size > bytes_.size()) {
    fail();
    return std::nullopt;
  }
  std::string value(bytes_.substr(0, *size));
  bytes_.remove_prefix(*size);
  return value;
}

std::optional<bool> RecordReader::flag() {
  const auto value = number();
  if (!value) return std::nullopt;
  if (*value > 1) {
    fail();
    return std::nullopt;
  }
  return *value == 1;
}

}  // namespace marlox
