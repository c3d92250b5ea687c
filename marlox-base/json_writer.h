#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-base/sink.h"

namespace marlox {

// Writes one JSON document piece by piece, with the bytes that dumping the whole document
// at once would give: containers are opened and closed here, and each value inside them is
// either written directly (texts, numbers) or one small document dumped on its own and laid
// out in its place. Texts that are not UTF-8 have their undecodable bytes replaced.
//
// `pretty` lays the document out with two spaces per level and ends it with a line break,
// as the reports are written; `compact` writes it on one line without spaces, as the page
// data of the HTML report and the messages of the editor server are; `lines` writes a
// sequence of compact documents, each ending with a line break (JSON Lines): every value
// opened or written outside a container is one line.
//
// Output goes to the sink in blocks, each ending between two values (never inside a text);
// the first write error stops all further output and is kept for `finish`.
class JsonWriter {
 public:
  using Json = nlohmann::ordered_json;
  enum class Layout { pretty, compact, lines };

  JsonWriter(Layout layout, TextSink& sink) : layout_(layout), sink_(sink) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void open_object();                      // the document itself, or an element of an array
  void open_object(std::string_view key);  // a member of the enclosing object
  void open_array();
  void open_array(std::string_view key);
  void close();  // the innermost open container

  void member(std::string_view key, const Json& value);
  void element(const Json& value);
  // Scalars written without building a value first, with the same bytes.
  void text_member(std::string_view key, std::string_view text);
  void number_member(std::string_view key, std::uint64_t number);
  void signed_member(std::string_view key, std::int64_t number);
  void text(std::string_view text);  // an element
  void number(std::int64_t number);  // an element
  // A value that already is a JSON text, laid out as it stands.
  void raw_member(std::string_view key, std::string_view json);
  void raw(std::string_view json);

  // Closes what is still open (ending its line with `lines`), ends a pretty document with
  // a line break, writes what is left and answers the first write error, if any.
  std::error_code finish();

 private:
  struct Level {
    bool array = false;
    std::size_t count = 0;
  };

  void start_entry();  // the separator and indent before a member or element
  void end_entry();    // after a value: the line break that ends a line, output if a block is full
  void start_member(std::string_view key);
  void append_value(const Json& value);
  void append_text(std::string_view text);
  void open(char bracket, bool array);
  void flush_when_full();

  Layout layout_;
  TextSink& sink_;
  std::vector<Level> levels_;
  std::string buffer_;
  std::error_code error_;
};

}  // namespace marlox
