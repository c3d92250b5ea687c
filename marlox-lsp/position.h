#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlox::lsp {

// The unit in which the client counts the characters of a line.
enum class Encoding : std::uint8_t { Utf8, Utf16, Utf32 };

// "utf-8", "utf-16", "utf-32".
std::string_view encoding_name(Encoding encoding);

// The encoding the server uses, from the client's `general.positionEncodings` (in the
// client's order of preference, possibly empty): UTF-8 when offered, since the server
// keeps text as UTF-8, then UTF-32, else UTF-16, which every client supports.
Encoding negotiate(const std::vector<std::string>& offered);

// A line and a character offset in the negotiated encoding, both 0-based.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;

  bool operator==(const Position&) const = default;
};

// The byte offset at which each line of a text begins. Lines end at "\n"; a "\r" before it
// belongs to the line break.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  std::size_t line_count() const { return starts_.size(); }
  std::uint32_t line_start(std::uint32_t line) const { return starts_[line]; }
  // The line that holds byte `offset`.
  std::uint32_t line_of(std::size_t offset) const;
  // The bytes of `line` without its line break.
  std::string_view line_text(std::string_view text, std::uint32_t line) const;

  // The byte offset of `position`; a line past the end gives the end of the text, a
  // character past the end of its line gives the end of the line, and a character inside
  // a multi-unit character gives that character's start.
  std::size_t offset(std::string_view text, Position position, Encoding encoding) const;
  // The position of byte `offset` (a byte inside a character counts as its start).
  Position position(std::string_view text, std::size_t offset, Encoding encoding) const;

 private:
  std::vector<std::uint32_t> starts_;
};

// The number of code units of `encoding` that the UTF-8 bytes `text` take.
std::uint32_t units(std::string_view text, Encoding encoding);

// The number of bytes of `text` that the first `count` code units of `encoding` take,
// stopping at the end of `text` and never inside a character.
std::size_t bytes_for_units(std::string_view text, std::uint32_t count, Encoding encoding);

}  // namespace marlox::lsp
