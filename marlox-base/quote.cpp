/*
 * Escapes control characters so that untrusted text prints on one line. control_length recognizes
 * C0 bytes, DEL and the two-byte UTF-8 encodings of U+0080 to U+009F. escaped copies the text,
 * writing each control as a C escape or as octal byte escapes. Both public functions return text
 * without controls unchanged. quote_controls additionally escapes quotes and backslashes and adds
 * surrounding quotes.
 */
#include "marlox-base/quote.h"

#include <cstddef>

namespace marlox {
namespace {

// The length of the control character at the start of `text`, or 0 when it starts with
// none.
std::size_t control_length(std::string_view text) {
  // Callers pass non-empty text, so reading the first byte is in range.
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x20 || byte == 0x7f) return 1;
  // A C1 control is C2 followed by 80 through 9F. A lone C2 at the end of the text does not count.
  const bool c1 = byte == 0xc2 && text.size() > 1 && static_cast<unsigned char>(text[1]) >= 0x80 &&
                  static_cast<unsigned char>(text[1]) <= 0x9f;
  return c1 ? 2 : 0;
}

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte offset is checked, so a C2 byte is always tested together with the byte after it.
    if (control_length(text.substr(i)) != 0) return true;
  }
  return false;
}

void append_octal(std::string& out, unsigned char byte) {
  out += '\\';
  // The byte is split into 2+3+3 bits: 0x1B gives \033 and 0xC2 gives \302.
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void append_escaped(std::string& out, std::string_view control) {
  switch (control[0]) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  // A C1 control falls through to here and becomes two octal escapes: U+0085 is written as
  // \302\205.
  for (char byte : control) append_octal(out, static_cast<unsigned char>(byte));
}

// Copies `text` with its control characters escaped, and with quotes and backslashes too
// when `quote_marks` is set.
std::string escaped(std::string_view text, bool quote_marks) {
  std::string out;
  out.reserve(text.size() + 8);
  while (!text.empty()) {
    const std::size_t length = control_length(text);
    if (length != 0) {
      append_escaped(out, text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    // Only in quoting mode, so that a quote inside the text cannot end the quoted form early.
    if (quote_marks && (text[0] == '"' || text[0] == '\\')) out += '\\';
    out += text[0];
    text.remove_prefix(1);
  }
  return out;
}

}  // namespace

std::string quote_controls(std::string_view text) {
  // Text without controls comes back unchanged, even if it contains quotes or backslashes.
  if (!has_control(text)) return std::string(text);
  return "\"" + escaped(text, true) + "\"";
}

std::string escape_controls(std::string_view text) {
  if (!has_control(text)) return std::string(text);
  return escaped(text, false);
}

}  // namespace marlox
