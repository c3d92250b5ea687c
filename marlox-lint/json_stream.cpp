#include "marlox-lint/json_stream.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "marlox-lint/output.h"

namespace marlox {
namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

std::string dump(const JsonStream::Json& value) {
  return value.dump(kIndent, ' ', false, JsonStream::Json::error_handler_t::replace);
}

// Whether `text` dumps as itself between quotes: printable ASCII without a quote or a
// backslash, as nearly every path and name is.
bool dumps_as_is(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

}  // namespace

void JsonStream::append_text(std::string_view text) {
  if (!dumps_as_is(text)) {
    buffer_ += dump(Json(text));
    return;
  }
  buffer_ += '"';
  buffer_ += text;
  buffer_ += '"';
}

void JsonStream::start_entry() {
  if (levels_.empty()) return;
  Level& level = levels_.back();
  buffer_ += level.count == 0 ? "\n" : ",\n";
  ++level.count;
  buffer_.append(kIndent * levels_.size(), ' ');
}

void JsonStream::start_member(std::string_view key) {
  start_entry();
  append_text(key);
  buffer_ += ": ";
}

// A value dumped on its own starts at indent 0; every line after its first moves to the
// indent of the line it starts on. Strings never hold a raw line break, so every line
// break of the dump is one of its layout.
void JsonStream::append_value(const Json& value) {
  const std::string text = dump(value);
  const std::size_t indent = kIndent * levels_.size();
  for (const char c : text) {
    buffer_ += c;
    if (c == '\n') buffer_.append(indent, ' ');
  }
  flush_when_full();
}

void JsonStream::open(char bracket, bool array) {
  buffer_ += bracket;
  levels_.push_back(Level{array, 0});
}

void JsonStream::open_object() {
  start_entry();
  open('{', false);
}

void JsonStream::open_object(std::string_view key) {
  start_member(key);
  open('{', false);
}

void JsonStream::open_array(std::string_view key) {
  start_member(key);
  open('[', true);
}

void JsonStream::close() {
  if (levels_.empty()) return;
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.count > 0) {
    buffer_ += '\n';
    buffer_.append(kIndent * levels_.size(), ' ');
  }
  buffer_ += level.array ? ']' : '}';
  flush_when_full();
}

void JsonStream::member(std::string_view key, const Json& value) {
  start_member(key);
  append_value(value);
}

void JsonStream::element(const Json& value) {
  start_entry();
  append_value(value);
}

void JsonStream::text_member(std::string_view key, std::string_view text) {
  start_member(key);
  append_text(text);
  flush_when_full();
}

void JsonStream::number_member(std::string_view key, std::uint64_t number) {
  start_member(key);
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  buffer_.append(digits, written.ptr);
  flush_when_full();
}

void JsonStream::flush_when_full() {
  if (buffer_.size() < kBlockBytes) return;
  if (!error_) error_ = write_stdout(buffer_);
  buffer_.clear();
}

std::error_code JsonStream::finish() {
  while (!levels_.empty()) close();
  buffer_ += '\n';
  if (!error_) error_ = write_stdout(buffer_);
  buffer_.clear();
  return error_;
}

}  // namespace marlox
