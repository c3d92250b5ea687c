#include "marlox-base/edit_distance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "marlox-base/utf8.h"

namespace marlox {

namespace {

// Scalar values of `text`; invalid bytes become values above U+10FFFF so that they never
// equal a real character.
std::vector<char32_t> scalar_values(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8(text, i);
    if (step.value) {
      out.push_back(*step.value);
      i += step.length;
    } else {
      out.push_back(0x110000 + static_cast<unsigned char>(text[i]));
      ++i;
    }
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
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= right.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (left[i - 1] == right[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[right.size()];
}

}  // namespace marlox
