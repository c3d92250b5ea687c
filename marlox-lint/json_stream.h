#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace marlox {

// Writes one pretty-printed JSON document (two spaces per level) to standard output piece
// by piece, with the bytes that dumping the whole document at once would give: containers
// are opened and closed here, and each value inside them is one small document dumped on
// its own and indented to its place. Output goes out in blocks; the first write error
// stops all further output and is kept for `finish`.
class JsonStream {
 public:
  using Json = nlohmann::ordered_json;

  // The standard-output lock is the caller's to hold for the whole document.
  JsonStream() = default;
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  void open_object();                      // the document itself, or an element of an array
  void open_object(std::string_view key);  // a member of the enclosing object
  void open_array(std::string_view key);
  void close();  // the innermost open container

  void member(std::string_view key, const Json& value);
  void element(const Json& value);
  // Scalar members written without building a value first, with the same bytes.
  void text_member(std::string_view key, std::string_view text);
  void number_member(std::string_view key, std::uint64_t number);

  // Closes what is still open, ends the document with a line break, writes what is left
  // and answers the first write error, if any.
  std::error_code finish();

 private:
  struct Level {
    bool array = false;
    std::size_t count = 0;
  };

  void start_entry();  // the separator and indent before a member or element
  void start_member(std::string_view key);
  void append_value(const Json& value);
  void append_text(std::string_view text);
  void open(char bracket, bool array);
  void flush_when_full();

  std::vector<Level> levels_;
  std::string buffer_;
  std::error_code error_;
};

}  // namespace marlox
