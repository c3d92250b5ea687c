/*
 * Counts the insertions, deletions and substitutions that turn one UTF-8 text into another,
 * measured in Unicode scalar values rather than bytes. `scalar_values` decodes both texts first,
 * so a two-byte "é" counts as one character. `edit_distance` then runs the Levenshtein recurrence
 * over a single row of `right.size() + 1` cells.
 */
#include "marlox-engine/edit_distance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace marlox {

namespace {

// Scalar values of `text`; invalid bytes become values above U+10FFFF so that they never
// equal a real character.
std::vector<char32_t> scalar_values(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Continuation bytes 0x80–0xBF and the leads 0xC0 and 0xC1, which could only start overlong
    // forms, get length 0 and are always invalid.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC2 ? 2
                                        : 0;
    char32_t value = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    // A lead above 0xF4 would exceed U+10FFFF, and a sequence cut off by the end of the text is
    // invalid.
    bool valid = length != 0 && lead <= 0xF4 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms: E0 80 80 decodes to 0, below 0x800, so it is invalid.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && value >= kMinimum[length] && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF);
    // An invalid byte advances by one, so "\xC3(" gives 0x1100C3 and then '('.
    out.push_back(valid ? value : 0x110000 + lead);
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> left = scalar_values(a);
  const std::vector<char32_t> right = scalar_values(b);
  // One row of the classic table, reused in place.
  std::vector<std::size_t> row(right.size() + 1);
  for (std::size_t j = 0; j <= right.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= left.size(); ++i) {
    // `diagonal` keeps the previous row's cell j-1 before it is overwritten. For "ab" against "b"
    // the row goes [0,1], then [1,1], then [2,1], giving 1.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= right.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (left[i - 1] == right[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  // An empty `a` returns `b`'s length, and an empty `b` returns `a`'s length.
  return row[right.size()];
}

}  // namespace marlox
