#pragma once

#include <cstddef>

#include "marlox-core/unit.h"
#include "marlox-lsp/document.h"

namespace marlox::lsp {

// A run of bytes of a document's text.
struct ByteSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Where a unit's name stands: on its declaration line, the first whole-word occurrence of
// its name (or of the identifier its name begins with, for names such as `parse(int)` or
// `describe#1`); a unit without one there (`<anonymous>`, `<toplevel>`) spans its line from
// the first non-blank byte.
ByteSpan name_span(const Document& document, const Unit& unit);

// A line from its first non-blank byte to its end (1-based `line`).
ByteSpan line_span(const Document& document, std::uint32_t line);

// The bytes of the token at `line` and `column` (1-based, bytes), at least one character.
ByteSpan token_span(const Document& document, std::uint32_t line, std::uint32_t column);

Range to_range(const Document& document, ByteSpan span, Encoding encoding);

// Whether `position` lies within `range`, its end included.
bool contains(const Range& range, Position position);

}  // namespace marlox::lsp
