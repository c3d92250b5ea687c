/*
 * Streams one JSON document into a buffer that is handed to the sink in blocks. A stack of levels
 * records, for each open container, whether it is an array and how many entries it holds. Each
 * value starts with start_entry, which writes the comma, line break and indent from that stack,
 * and ends with end_entry or flush_when_full. Whole values are dumped by nlohmann and re-indented
 * to their depth. Texts and numbers are appended directly. finish closes whatever is still open
 * and writes out the rest of the buffer.
 */
#include "marlox-base/json_writer.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace marlox {
namespace {

constexpr std::size_t kIndent = 2;
// 64 KiB; the buffer is checked only after a value, so a block can exceed this by that value's
// size.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// Whether `text` dumps as itself between quotes: printable ASCII without a quote or a
// backslash, as nearly every path and name is.
bool dumps_as_is(std::string_view text) {
  // Only such texts take the fast path; any other byte, including every non-ASCII byte, goes
  // through nlohmann's dump, where the replace handler turns invalid UTF-8 into U+FFFD.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

template <typename Number>
void append_number(std::string& out, Number number) {
  // 24 bytes hold the longest result: 20 digits for the largest uint64, or a sign plus 19 digits
  // for the smallest int64.
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(digits, written.ptr);
}

}  // namespace

void JsonWriter::append_text(std::string_view text) {
  if (!dumps_as_is(text)) {
    buffer_ += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  buffer_ += '"';
  buffer_ += text;
  buffer_ += '"';
}

void JsonWriter::start_entry() {
  if (levels_.empty()) return;
  Level& level = levels_.back();
  // The count also grows for members, so it tells whether a comma is due. At top level nothing is
  // written here, so in lines layout documents are separated only by end_entry's line break.
  const bool first = level.count++ == 0;
  if (layout_ != Layout::pretty) {
    if (!first) buffer_ += ',';
    return;
  }
  buffer_ += first ? "\n" : ",\n";
  // Two spaces per open level; an entry in an object inside an array gets four.
  buffer_.append(kIndent * levels_.size(), ' ');
}

void JsonWriter::start_member(std::string_view key) {
  start_entry();
  append_text(key);
  buffer_ += layout_ == Layout::pretty ? ": " : ":";
}

// A value dumped on its own starts at indent 0; every line after its first moves to the
// indent of the line it starts on. Strings never hold a raw line break, so every line
// break of the dump is one of its layout.
void JsonWriter::append_value(const Json& value) {
  if (layout_ != Layout::pretty) {
    buffer_ += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    const std::string text = value.dump(kIndent, ' ', false, Json::error_handler_t::replace);
    const std::size_t indent = kIndent * levels_.size();
    for (const char c : text) {
      buffer_ += c;
      // At depth 1, a dumped "{\n  \"c\": 1\n}" becomes "{\n    \"c\": 1\n  }". The first line
      // follows the key or indent already written.
      if (c == '\n') buffer_.append(indent, ' ');
    }
  }
}

void JsonWriter::end_entry() {
  // A line break only when the value just ended stands outside every container, which makes it one
  // complete JSON Lines document.
  if (layout_ == Layout::lines && levels_.empty()) buffer_ += '\n';
  flush_when_full();
}

void JsonWriter::open(char bracket, bool array) {
  buffer_ += bracket;
  levels_.push_back(Level{array, 0});
}

void JsonWriter::open_object() {
  start_entry();
  open('{', false);
}

void JsonWriter::open_object(std::string_view key) {
  start_member(key);
  open('{', false);
}

void JsonWriter::open_array() {
  start_entry();
  open('[', true);
}

void JsonWriter::open_array(std::string_view key) {
  start_member(key);
  open('[', true);
}

void JsonWriter::close() {
  if (levels_.empty()) return;
  const Level level = levels_.back();
  levels_.pop_back();
  // An empty container stays "{}" or "[]" on one line, as nlohmann dumps it; a non-empty one
  // closes on its own line at the parent's indent.
  if (level.count > 0 && layout_ == Layout::pretty) {
    buffer_ += '\n';
    buffer_.append(kIndent * levels_.size(), ' ');
  }
  buffer_ += level.array ? ']' : '}';
  end_entry();
}

void JsonWriter::member(std::string_view key, const Json& value) {
  start_member(key);
  append_value(value);
  end_entry();
}

void JsonWriter::element(const Json& value) {
  start_entry();
  append_value(value);
  end_entry();
}

void JsonWriter::text_member(std::string_view key, std::string_view text) {
  start_member(key);
  append_text(text);
  flush_when_full();
}

void JsonWriter::number_member(std::string_view key, std::uint64_t number) {
  start_member(key);
  append_number(buffer_, number);
  flush_when_full();
}

void JsonWriter::signed_member(std::string_view key, std::int64_t number) {
  start_member(key);
  append_number(buffer_, number);
  flush_when_full();
}

void JsonWriter::text(std::string_view text) {
  start_entry();
  append_text(text);
  end_entry();
}

void JsonWriter::number(std::int64_t number) {
  start_entry();
  append_number(buffer_, number);
  end_entry();
}

void JsonWriter::raw_member(std::string_view key, std::string_view json) {
  start_member(key);
  buffer_ += json;
  flush_when_full();
}

void JsonWriter::raw(std::string_view json) {
  start_entry();
  buffer_ += json;
  end_entry();
}

void JsonWriter::flush_when_full() {
  if (buffer_.size() < kBlockBytes) return;
  // After the first error nothing more reaches the sink, but the buffer is still cleared, so
  // memory stays bounded at about one block.
  if (!error_) error_ = sink_.write(buffer_);
  buffer_.clear();
}

std::error_code JsonWriter::finish() {
  while (!levels_.empty()) close();
  // Lines layout already ended its last line through close's end_entry; pretty adds the final line
  // break here.
  if (layout_ == Layout::pretty) buffer_ += '\n';
  if (!error_) error_ = sink_.write(buffer_);
  buffer_.clear();
  return error_;
}

}  // namespace marlox
