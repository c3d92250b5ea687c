/*
 * Writes JSON text incrementally. `append_json_string` escapes a string after replacing bytes that
 * are not UTF-8. Each `JsonText` writer calls `separate` before writing, which places a comma
 * unless the value is first in its container or follows a key. `open` marks the new container as
 * empty, and `close` marks the closed container as an element already written.
 */
#include "marlox-lsp/json_text.h"

#include "marlox-base/utf8.h"

namespace marlox::lsp {

namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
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
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        if (byte < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Checking first lets valid text be escaped without building a replaced copy.
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, lossy_utf8(text));
  }
}

JsonText& JsonText::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_.push_back(':');
  // The flag makes the value that follows skip its comma.
  after_key_ = true;
  return *this;
}

JsonText& JsonText::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
  return *this;
}

JsonText& JsonText::number(std::int64_t value) {
  separate();
  out_.append(std::to_string(value));
  return *this;
}

JsonText& JsonText::raw(std::string_view json) {
  separate();
  out_.append(json);
  return *this;
}

JsonText& JsonText::open(char bracket) {
  separate();
  out_.push_back(bracket);
  first_ = true;
  return *this;
}

// No comma goes before a closing bracket. Clearing `first_` makes the next sibling of the closed
// container get one.
JsonText& JsonText::close(char bracket) {
  out_.push_back(bracket);
  first_ = false;
  return *this;
}

// In `{"a":1,"b":2}`, key "a" is first and gets no comma, the value 1 follows a key, and key "b"
// gets the comma.
void JsonText::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_.push_back(',');
  first_ = false;
}

}  // namespace marlox::lsp
