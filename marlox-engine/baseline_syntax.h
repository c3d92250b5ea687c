#pragma once

// How the baseline reader words and places the problems of a baseline file's text. The
// words and places are those the reader has always given: users mend hand-edited files from
// them, so they do not change with the parser underneath.

#include <cstddef>
#include <string>
#include <string_view>

#include "marlox-base/error.h"

namespace marlox::baseline_syntax {

// A `Json` error at "line L column C", where C counts the bytes of line L up to and
// including the byte in question (0 at the start of a line); `end` is the offset just past
// that byte.
Error error_at(std::string_view text, std::size_t end, std::string message);

// The offset of the first byte at or after `from` that is not JSON white space.
std::size_t skip_white_space(std::string_view text, std::size_t from);

// How messages name a number that stands where it may not: "integer `7`",
// "floating point `1.5`", "floating point `1e-7`".
std::string integer_text(std::string_view digits);
std::string float_text(double value);

// What the reader expects after the last value, key or bracket the parser reported.
enum class Step {
  TopValue,         // the baseline itself
  ObjectOpened,     // a key or "}"
  KeyRead,          // ":" and a value
  ObjectValueRead,  // "," and a key, or "}"
  ArrayOpened,      // a value or "]"
  ArrayValueRead,   // "," and a value, or "]"
  ElementsRead,     // the "]" of a baseline written as an array, whose two elements are read
  Done,             // nothing but white space
};

// Where and why the parser stopped on malformed text: its count of the bytes it had read
// (past the end of the text when it ran out of it), its own words, and whether the problem
// was a number too large for a double.
struct ParserStop {
  std::size_t position = 0;
  std::string_view words;
  bool number_out_of_range = false;
};

// The problem of malformed text, found by walking from `end`, where the last value, key or
// bracket the parser reported ends, over white space and separators as `step` expects, so
// that the message names what is wrong: a separator, a bracket, or the token the parser
// stopped in (`stop`).
Error syntax_problem(std::string_view text, Step step, std::size_t end, const ParserStop& stop);

// The problem of a value the parser read well but that stands where the reader expects
// `step` after `end` and no value may stand: a third element of a baseline written as an
// array.
Error misplaced_value(std::string_view text, Step step, std::size_t end);

}  // namespace marlox::baseline_syntax
