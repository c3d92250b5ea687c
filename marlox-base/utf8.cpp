/*
 * Decodes UTF-8 using the standard's table of well-formed byte ranges, and builds other helpers on
 * that decoder. Validation and lossy conversion scan forward one character at a time, handling
 * ASCII directly. Trimming decodes from the front, or steps back over continuation bytes to decode
 * from the end. The file also encodes a scalar value as UTF-8 and renders text in quotes with
 * escapes for debugging.
 */
#include "marlox-base/utf8.h"

#include <cstdint>
#include <cstdio>

namespace marlox {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

// Well-formed sequences as the Unicode standard tabulates them: the lead byte fixes the
// length and the allowed range of the second byte; later bytes are plain continuations.
Utf8Step decode_utf8(std::string_view bytes, std::size_t at) {
  // No bounds check here; the caller must keep at below bytes.size().
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t value = 0;
  if (in_range(lead, 0xC2, 0xDF)) {
    length = 2;
    value = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    length = 3;
    value = lead & 0x0F;
    // E0 needs a second byte of A0..BF to exclude overlongs below U+0800; ED stops at 9F to
    // exclude the surrogates U+D800..U+DFFF.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    length = 4;
    value = lead & 0x07;
    // F0 needs 90 or above to exclude overlongs below U+10000; F4 stops at 8F so the value stays
    // at or below U+10FFFF.
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    // C0, C1, F5..FF and stray continuation bytes are each one invalid byte.
    return {std::nullopt, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    // A cut-off sequence counts the lead and the valid continuations seen: "\xE2\x82" at the end
    // gives length 2.
    if (at + i >= bytes.size()) return {std::nullopt, i};
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    const bool fits = i == 1 ? in_range(byte, second_low, second_high) : in_range(byte, 0x80, 0xBF);
    if (!fits) return {std::nullopt, i};
    // Example: E2 82 AC gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length};
}

namespace {

// Start of the last character of non-empty `text`, stepping back over continuation bytes.
std::size_t last_char_start(std::string_view text) {
  std::size_t at = text.size() - 1;
  // At most three steps back, since a character has at most three continuation bytes; the loop
  // also stops at the first byte.
  for (int steps = 0; steps < 3 && at > 0; ++steps) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) break;
    --at;
  }
  return at;
}

// How many bytes from `at` on are ASCII.
std::size_t ascii_run(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - at;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Step decoded = decode_utf8(bytes, at);
    if (!decoded.value) return false;
    at += decoded.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    // ASCII, all of nearly every path and name, is copied a run at a time.
    const std::size_t ascii = ascii_run(bytes, at);
    if (ascii > 0) {
      out.append(bytes.substr(at, ascii));
      at += ascii;
      continue;
    }
    const Utf8Step decoded = decode_utf8(bytes, at);
    if (decoded.value) {
      out.append(bytes.substr(at, decoded.length));
    } else {
      // One replacement per maximal invalid subsequence, because decoded.length covers all of it.
      out.append("\xEF\xBF\xBD");
    }
    at += decoded.length;
  }
  return out;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_whitespace_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step decoded = decode_utf8(text, at);
    // An invalid byte ends the trim as well as a non-space character does.
    if (!decoded.value || !is_unicode_whitespace(*decoded.value)) break;
    at += decoded.length;
  }
  return text.substr(at);
}

std::string_view trim_unicode_whitespace_end(std::string_view text) {
  while (!text.empty()) {
    const std::size_t start = last_char_start(text);
    const Utf8Step decoded = decode_utf8(text, start);
    // If the character found by stepping back does not end exactly at the end of text, the last
    // bytes are a stray or broken tail, and trimming stops.
    if (!decoded.value || start + decoded.length != text.size() ||
        !is_unicode_whitespace(*decoded.value)) {
      break;
    }
    text = text.substr(0, start);
  }
  return text;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  return trim_unicode_whitespace_end(trim_unicode_whitespace_start(text));
}

void append_utf8(std::string& out, char32_t c) {
  // The branches follow the encoded length: below 0x80 one byte, below 0x800 two, below 0x10000
  // three, otherwise four.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\0':
        out.append("\\0");
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(byte));
          out.append(escaped);
        } else {
          // Bytes of 0x80 and above pass through unchanged, so multibyte characters stay readable.
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace marlox
