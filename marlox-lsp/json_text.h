#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marlox::lsp {

// Appends `text` to `out` as a JSON string. Bytes that are not UTF-8 are replaced with
// U+FFFD, as the server's other messages are written.
void append_json_string(std::string& out, std::string_view text);

// Writes one JSON text in order, for the one message too large to build as a value first:
// the diagnostics of a document, which hold a location for every increment of every unit
// over its threshold. Commas are placed by the writer; keys are written in the order given.
class JsonText {
 public:
  JsonText& open_object() { return open('{'); }
  JsonText& close_object() { return close('}'); }
  JsonText& open_array() { return open('['); }
  JsonText& close_array() { return close(']'); }
  // The key of the next member of the object being written.
  JsonText& key(std::string_view name);
  JsonText& string(std::string_view text);
  JsonText& number(std::int64_t value);
  // A value that is already a JSON text.
  JsonText& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  JsonText& open(char bracket);
  JsonText& close(char bracket);
  void separate();

  std::string out_;
  bool first_ = true;       // nothing written yet in the innermost object or array
  bool after_key_ = false;  // a key was written, its value is next
};

}  // namespace marlox::lsp
