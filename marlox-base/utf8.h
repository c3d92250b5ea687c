#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marlox {

// One character of a byte string: its scalar value and length in bytes, or no value and
// the length of the maximal ill-formed subsequence there (at least one byte).
struct Utf8Step {
  std::optional<char32_t> value;
  std::size_t length = 1;
};

// Decodes the character that starts at byte `at` (which must be inside `bytes`).
Utf8Step decode_utf8(std::string_view bytes, std::size_t at);

// Whether `bytes` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every maximal invalid subsequence replaced by U+FFFD, as the Unicode
// standard recommends for conversion.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of the scalar value `c`.
void append_utf8(std::string& out, char32_t c);

// `text` in double quotes, with quotes, backslashes and control characters escaped by
// backslashes, the way a debug rendering of a string shows it: "a\"b\n".
std::string debug_quoted(std::string_view text);

// Whether the scalar value is white space as Unicode defines it (White_Space property).
bool is_unicode_whitespace(char32_t c);

// `text` without Unicode white space at both ends. `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);
std::string_view trim_unicode_whitespace_start(std::string_view text);
std::string_view trim_unicode_whitespace_end(std::string_view text);

}  // namespace marlox
