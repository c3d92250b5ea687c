/*
 * Converts between byte offsets in UTF-8 text and the protocol's line-and-character positions,
 * counted in UTF-8, UTF-16 or UTF-32 code units. LineIndex records where each line begins.
 * offset() takes a line's bytes from line_text() and walks them with bytes_for_units(). position()
 * finds the line with line_of() and counts the units before the byte with units(). Every walk
 * reads a character's length from its lead byte and cuts it short at the end of the text.
 */
#include "marlox-lsp/position.h"

#include <algorithm>

namespace marlox::lsp {

namespace {

// The length of the UTF-8 sequence that begins with `lead`; a stray byte counts as one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// How many code units of `encoding` a character of `length` UTF-8 bytes takes.
std::uint32_t units_of(std::size_t length, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return static_cast<std::uint32_t>(length);
    case Encoding::Utf16:
      // Only four-byte characters need a UTF-16 surrogate pair, so "😀" counts 2 units and "é"
      // counts 1.
      return length == 4 ? 2 : 1;
    case Encoding::Utf32:
      break;
  }
  return 1;
}

}  // namespace

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return "utf-8";
    case Encoding::Utf32:
      return "utf-32";
    case Encoding::Utf16:
      break;
  }
  return "utf-16";
}

Encoding negotiate(const std::vector<std::string>& offered) {
  const auto has = [&](std::string_view name) {
    return std::find(offered.begin(), offered.end(), name) != offered.end();
  };
  if (has("utf-8")) return Encoding::Utf8;
  if (has("utf-32")) return Encoding::Utf32;
  return Encoding::Utf16;
}

std::uint32_t units(std::string_view text, Encoding encoding) {
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length =
        std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    count += units_of(length, encoding);
    at += length;
  }
  return count;
}

std::size_t bytes_for_units(std::string_view text, std::uint32_t count, Encoding encoding) {
  std::size_t at = 0;
  std::uint32_t seen = 0;
  while (at < text.size()) {
    const std::size_t length =
        std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    seen += units_of(length, encoding);
    // Stops before a character that would overshoot, so a count that lands inside a character
    // gives that character's start. For example, in "éx😀y" with a UTF-16 count of 3, é and x bring
    // seen to 2 and the emoji brings it to 4, which is over 3, so 3 bytes are returned.
    if (seen > count) break;
    at += length;
  }
  return at;
}

LineIndex::LineIndex(std::string_view text) {
  starts_.push_back(0);
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    starts_.push_back(static_cast<std::uint32_t>(at + 1));
  }
}

std::uint32_t LineIndex::line_of(std::size_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::uint32_t>(after - starts_.begin() - 1);
}

std::string_view LineIndex::line_text(std::string_view text, std::uint32_t line) const {
  if (line >= starts_.size()) return {};
  const std::size_t start = starts_[line];
  const bool broken = line + 1 < starts_.size();
  std::size_t end = broken ? starts_[line + 1] - 1 : text.size();
  // Only a line that is followed by another loses its "\n" and any "\r" before it. The last line
  // runs to the end of the text unchanged.
  if (broken && end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

std::size_t LineIndex::offset(std::string_view text, Position position, Encoding encoding) const {
  if (position.line >= starts_.size()) return text.size();
  const std::string_view line = line_text(text, position.line);
  return starts_[position.line] + bytes_for_units(line, position.character, encoding);
}

Position LineIndex::position(std::string_view text, std::size_t offset, Encoding encoding) const {
  offset = std::min(offset, text.size());
  const std::uint32_t line = line_of(offset);
  // A byte inside a character counts as the character's start.
  while (offset > starts_[line] && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    // The walk back stops at the line's start and does not run at the end of the text. Two bytes
    // into "😀" it returns to the emoji's lead byte.
    --offset;
  }
  return Position{line, units(text.substr(starts_[line], offset - starts_[line]), encoding)};
}

}  // namespace marlox::lsp
