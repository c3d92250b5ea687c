/*
 * Byte-string helpers: trimming a chosen set of bytes from both ends, and lower-case hexadecimal
 * rendering of a number or of each byte.
 */
#include "marlox-base/text.h"

namespace marlox {

std::string_view trim(std::string_view text, std::string_view characters) {
  const std::size_t first = text.find_first_not_of(characters);
  // Covers both empty text and text made only of trimmed bytes; both give an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

void append_hex(std::string& out, std::uint64_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  // For digits 4 the shifts are 12, 8, 4 and 0; higher digits of the value are dropped, and digits
  // of 0 or less append nothing.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xf];
}

std::string hex(std::string_view bytes) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (const char byte : bytes) append_hex(out, static_cast<unsigned char>(byte), 2);
  return out;
}

}  // namespace marlox
