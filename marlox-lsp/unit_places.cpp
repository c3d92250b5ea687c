/*
 * Maps a unit's recorded line, or a line and byte column, onto byte spans of a document's text,
 * and turns those spans into protocol ranges. name_span searches the unit's declaration line for
 * its name as a whole word, trying the name without a trailing "~N" and then its leading
 * identifier, and falls back to line_span when neither appears. Every function clamps a 1-based
 * line to the document's rows, so a line of 0 lands on the first row and one past the end on the
 * last. to_range converts byte offsets to positions in the client's encoding, and contains tests a
 * position against a range with both ends inclusive.
 */
#include "marlox-lsp/unit_places.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace marlox::lsp {

namespace {

bool word_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes of 0x80 and above count as word bytes, so every byte of a multi-byte UTF-8 character
  // stays inside a word.
  return std::isalnum(byte) != 0 || c == '_' || c == '$' || byte >= 0x80;
}

// The first occurrence of `word` in `line` with no word byte on either side.
std::optional<std::size_t> find_word(std::string_view line, std::string_view word) {
  if (word.empty()) return std::nullopt;
  // The search resumes one byte past each rejected hit, so overlapping occurrences are tried as
  // well.
  for (std::size_t at = line.find(word); at != std::string_view::npos;
       at = line.find(word, at + 1)) {
    const bool left = at == 0 || !word_byte(line[at - 1]);
    const std::size_t after = at + word.size();
    // When the word itself ends in a non-word byte, such as ")" in "parse(int)", the byte after it
    // needs no check.
    const bool right = after == line.size() || !word_byte(line[after]) || !word_byte(word.back());
    if (left && right) return at;
  }
  return std::nullopt;
}

// `name` without the "~N" that numbers repeated names.
std::string_view unnumbered(std::string_view name) {
  const std::size_t tilde = name.rfind('~');
  // No tilde, or a tilde with nothing after it, leaves the name unchanged; "f~2" becomes "f",
  // while "f~" and "f~x" stay as they are.
  if (tilde == std::string_view::npos || tilde + 1 == name.size()) return name;
  const bool digits = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, name.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
  return digits ? name.substr(0, tilde) : name;
}

std::string_view leading_identifier(std::string_view name) {
  std::size_t length = 0;
  while (length < name.size() && word_byte(name[length])) ++length;
  return name.substr(0, length);
}

}  // namespace

ByteSpan name_span(const Document& document, const Unit& unit) {
  const LineIndex& lines = document.lines();
  const std::uint32_t row =
      std::min<std::uint32_t>(unit.line == 0 ? 0 : unit.line - 1, lines.line_count() - 1);
  const std::string_view line = lines.line_text(document.text(), row);
  const std::size_t start = lines.line_start(row);
  const std::string_view name = unnumbered(unit.name);
  // The full name is tried first, so a signature such as "parse(int)" that appears literally on
  // the line is matched whole before falling back to "parse".
  for (std::string_view word : {name, leading_identifier(name)}) {
    if (auto at = find_word(line, word)) return ByteSpan{start + *at, start + *at + word.size()};
  }
  return line_span(document, unit.line);
}

ByteSpan line_span(const Document& document, std::uint32_t line) {
  const LineIndex& lines = document.lines();
  const std::uint32_t row =
      std::min<std::uint32_t>(line == 0 ? 0 : line - 1, lines.line_count() - 1);
  const std::string_view text = lines.line_text(document.text(), row);
  const std::size_t start = lines.line_start(row);
  // find_first_not_of gives npos on an all-blank line; min turns that into the line's length,
  // giving an empty span at the line's end.
  const std::size_t first = std::min(text.find_first_not_of(" \t"), text.size());
  return ByteSpan{start + first, start + text.size()};
}

ByteSpan token_span(const Document& document, std::uint32_t line, std::uint32_t column) {
  const LineIndex& lines = document.lines();
  const std::uint32_t row =
      std::min<std::uint32_t>(line == 0 ? 0 : line - 1, lines.line_count() - 1);
  const std::string_view text = lines.line_text(document.text(), row);
  // The 1-based byte column is clamped to the line's length, so a column past the end yields an
  // empty span at the end of the line.
  std::size_t at = std::min<std::size_t>(column == 0 ? 0 : column - 1, text.size());
  std::size_t end = at;
  while (end < text.size() && word_byte(text[end])) ++end;
  // When the column sits on a non-word byte, such as "(" or a space, the token is taken as that
  // one character, so the span is empty only at the end of the line.
  if (end == at && end < text.size()) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  const std::size_t start = lines.line_start(row);
  return ByteSpan{start + at, start + end};
}

Range to_range(const Document& document, ByteSpan span, Encoding encoding) {
  const LineIndex& lines = document.lines();
  return Range{lines.position(document.text(), span.start, encoding),
               lines.position(document.text(), span.end, encoding)};
}

bool contains(const Range& range, Position position) {
  const auto before = [](Position a, Position b) {
    // Equal positions count as before, which makes both the start and the end of the range
    // inclusive.
    return a.line < b.line || (a.line == b.line && a.character <= b.character);
  };
  return before(range.start, position) && before(position, range.end);
}

}  // namespace marlox::lsp
