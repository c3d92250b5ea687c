// Reading a baseline file. The reader accepts exactly the documented shape and describes
// every problem with its line and column, so that a hand-edited file can be mended.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-base/paths.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/baseline.h"

namespace marlox {
namespace {

constexpr std::uint32_t kSupportedVersion = 1;

struct Number {
  enum class Kind { Unsigned, Signed, Float } kind;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
};

// The shortest text that reads back as `value`, laid out as in the reader's messages:
// plain decimals with at least one fraction digit ("1.5", "100.0", "0.001"), and an
// exponent only for very large or very small values ("1e20", "1.25e-7").
std::string float_text(double value) {
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  std::string sign;
  if (!scientific.empty() && scientific.front() == '-') {
    sign = "-";
    scientific.remove_prefix(1);
  }
  auto e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  int length = static_cast<int>(digits.size());
  int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    return sign + digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  }
  if (point > 0 && point <= 16) {
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  if (point > -5 && point <= 0) {
    return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  }
  std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return sign + mantissa + "e" + std::to_string(exponent);
}

std::string number_text(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Kind::Signed:
      return "integer `" + std::to_string(number.signed_value) + "`";
    case Number::Kind::Float:
      return "floating point `" + float_text(number.float_value) + "`";
  }
  return {};
}

// A JSON reader over the whole text that builds a Baseline directly. Places are given as
// "line L column C": C counts the bytes of line L up to and including the byte in question
// (0 at the start of a line).
//
// Every step answers whether it succeeded; the first problem is kept with its place, and
// the steps above it stop at once. A problem of shape (a missing or repeated field, a
// wrong length) is kept aside instead, and placed by `read_container` once the enclosing
// object or array has been read to its end (or up to where reading it stopped).
class BaselineReader {
 public:
  explicit BaselineReader(std::string_view text) : text_(text) {}

  // The baseline, or its first problem (a `Json` error without path).
  Result<Baseline> read() {
    Baseline baseline;
    if (!read_baseline(baseline)) return *std::move(problem_);
    if (skip_whitespace()) return peek_error("trailing characters");
    return baseline;
  }

 private:
  // ---- places and errors ----

  Error error_at(std::size_t end, std::string message) const {
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return Error{ErrorKind::Json, {}, line, column, std::move(message)};
  }
  // Placed at the last byte consumed.
  Error error(std::string message) const { return error_at(index_, std::move(message)); }
  // Placed at the next byte, which has been looked at but not consumed.
  Error peek_error(std::string message) const {
    return error_at(std::min(text_.size(), index_ + 1), std::move(message));
  }

  // Keeps `problem` and answers that the step failed.
  bool fail(Error problem) {
    problem_ = std::move(problem);
    return false;
  }
  // Keeps a shape problem for the enclosing container to place.
  bool fail_shape(std::string message) {
    shape_ = std::move(message);
    return false;
  }

  // ---- bytes ----

  std::optional<char> peek() const {
    if (index_ >= text_.size()) return std::nullopt;
    return text_[index_];
  }
  std::optional<char> next() {
    auto c = peek();
    if (c) ++index_;
    return c;
  }
  std::optional<char> skip_whitespace() {
    while (auto c = peek()) {
      if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return c;
      ++index_;
    }
    return std::nullopt;
  }

  // ---- tokens ----

  bool expect_word(std::string_view rest) {
    for (char expected : rest) {
      auto c = next();
      if (!c) return fail(error("EOF while parsing a value"));
      if (*c != expected) return fail(error("expected ident"));
    }
    return true;
  }

  bool read_hex4(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      auto c = next();
      if (!c) return fail(error("EOF while parsing a string"));
      int digit;
      if (*c >= '0' && *c <= '9') {
        digit = *c - '0';
      } else if (*c >= 'a' && *c <= 'f') {
        digit = *c - 'a' + 10;
      } else if (*c >= 'A' && *c <= 'F') {
        digit = *c - 'A' + 10;
      } else {
        return fail(error("invalid escape"));
      }
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool read_unicode_escape(char32_t& value) {
    std::uint32_t first = 0;
    if (!read_hex4(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) {
      return fail(error("lone leading surrogate in hex escape"));
    }
    if (first < 0xD800 || first > 0xDBFF) {
      value = first;
      return true;
    }
    if (next() != '\\' || next() != 'u') return fail(error("unexpected end of hex escape"));
    std::uint32_t second = 0;
    if (!read_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) {
      return fail(error("lone leading surrogate in hex escape"));
    }
    value = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    return true;
  }

  bool read_escape(std::string& out) {
    auto escape = next();
    if (!escape) return fail(error("EOF while parsing a string"));
    switch (*escape) {
      case '"':
      case '\\':
      case '/':
        out += *escape;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u': {
        char32_t value = 0;
        if (!read_unicode_escape(value)) return false;
        append_utf8(out, value);
        return true;
      }
      default:
        return fail(error("invalid escape"));
    }
  }

  // The opening quote has been consumed.
  bool read_string_body(std::string& out) {
    out.clear();
    for (;;) {
      auto c = next();
      if (!c) return fail(error("EOF while parsing a string"));
      if (*c == '"') return true;
      if (static_cast<unsigned char>(*c) < 0x20) {
        return fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
      }
      if (*c != '\\') {
        out += *c;
      } else if (!read_escape(out)) {
        return false;
      }
    }
  }

  bool at_digit() const {
    auto c = peek();
    return c && *c >= '0' && *c <= '9';
  }

  // The digits after a leading digit or sign: whether they were a number at all.
  bool read_magnitude(std::uint64_t& magnitude, bool& overflow) {
    auto first = next();
    if (!first) return fail(error("EOF while parsing a value"));
    if (*first == '0') {
      if (at_digit()) return fail(peek_error("invalid number"));
      return true;
    }
    if (*first < '1' || *first > '9') return fail(error("invalid number"));
    magnitude = static_cast<std::uint64_t>(*first - '0');
    while (at_digit()) {
      auto digit = static_cast<std::uint64_t>(*next() - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      magnitude = magnitude * 10 + digit;
    }
    return true;
  }

  // A fraction and an exponent, if they follow; whether there was either.
  bool read_fraction_and_exponent(bool& is_integer) {
    if (peek() == '.') {
      ++index_;
      is_integer = false;
      if (!at_digit()) {
        return fail(peek_error(peek() ? "invalid number" : "EOF while parsing a value"));
      }
      while (at_digit()) ++index_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++index_;
      is_integer = false;
      if (peek() == '+' || peek() == '-') ++index_;
      auto digit = next();
      if (!digit) return fail(error("EOF while parsing a value"));
      if (*digit < '0' || *digit > '9') return fail(error("invalid number"));
      while (at_digit()) ++index_;
    }
    return true;
  }

  // The sign, if any, has been consumed.
  bool read_number(bool positive, Number& number) {
    std::size_t start = index_ - (positive ? 0 : 1);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    bool is_integer = true;
    if (!read_magnitude(magnitude, overflow)) return false;
    if (!read_fraction_and_exponent(is_integer)) return false;
    number = Number{};
    if (is_integer && !overflow && positive) {
      number.kind = Number::Kind::Unsigned;
      number.unsigned_value = magnitude;
      return true;
    }
    // "-0" and anything below the smallest signed integer are read as floating point.
    if (is_integer && !overflow && magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
      number.kind = Number::Kind::Signed;
      number.signed_value = static_cast<std::int64_t>(0 - magnitude);
      return true;
    }
    number.kind = Number::Kind::Float;
    std::string digits(text_.substr(start, index_ - start));
    number.float_value = std::strtod(digits.c_str(), nullptr);
    if (number.float_value == HUGE_VAL || number.float_value == -HUGE_VAL) {
      return fail(error("number out of range"));
    }
    return true;
  }

  // What stands where a value of the kind `expected` should be, as the problem; always
  // answers that the step failed.
  bool invalid_type(std::string_view expected) {
    std::string found;
    char c = peek().value_or('\0');
    if (c == 'n') {
      ++index_;
      if (!expect_word("ull")) return false;
      found = "null";
    } else if (c == 't' || c == 'f') {
      ++index_;
      if (!expect_word(c == 't' ? "rue" : "alse")) return false;
      found = c == 't' ? "boolean `true`" : "boolean `false`";
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      if (c == '-') ++index_;
      Number number;
      if (!read_number(c != '-', number)) return false;
      found = number_text(number);
    } else if (c == '"') {
      ++index_;
      std::string text;
      if (!read_string_body(text)) return false;
      found = "string " + debug_quoted(text);
    } else if (c == '[') {
      found = "sequence";
    } else if (c == '{') {
      found = "map";
    } else {
      return fail(peek_error("expected value"));
    }
    return fail(error("invalid type: " + found + ", expected " + std::string(expected)));
  }

  // ---- the shapes of a baseline ----

  bool read_u32(std::uint32_t& value) {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing a value"));
    if (*c != '-' && (*c < '0' || *c > '9')) return invalid_type("u32");
    if (*c == '-') ++index_;
    Number number;
    if (!read_number(*c != '-', number)) return false;
    if (number.kind == Number::Kind::Unsigned &&
        number.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
      value = static_cast<std::uint32_t>(number.unsigned_value);
      return true;
    }
    std::string what = number.kind == Number::Kind::Float ? "invalid type: " : "invalid value: ";
    return fail(error(what + number_text(number) + ", expected u32"));
  }

  // Reads a key of an object whose "{" has been consumed into `key`; nothing at its "}".
  bool next_key(bool& first, std::optional<std::string>& key) {
    key.reset();
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing an object"));
    if (*c == '}') return true;
    if (!first) {
      if (*c != ',') return fail(peek_error("expected `,` or `}`"));
      ++index_;
      c = skip_whitespace();
    }
    first = false;
    if (!c) return fail(peek_error("EOF while parsing a value"));
    if (*c == '}') return fail(peek_error("trailing comma"));
    if (*c != '"') return fail(peek_error("key must be a string"));
    ++index_;
    key.emplace();
    return read_string_body(*key);
  }

  bool expect_colon() {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing an object"));
    if (*c != ':') return fail(peek_error("expected `:`"));
    ++index_;
    return true;
  }

  // Whether another element of an array whose "[" has been consumed follows, in `more`.
  bool next_element(bool& first, bool& more) {
    more = false;
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing a list"));
    if (*c == ']') return true;
    if (!first) {
      if (*c != ',') return fail(peek_error("expected `,` or `]`"));
      ++index_;
      c = skip_whitespace();
    }
    first = false;
    if (!c) return fail(peek_error("EOF while parsing a value"));
    if (*c == ']') return fail(peek_error("trailing comma"));
    more = true;
    return true;
  }

  bool end_object() {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing an object"));
    if (*c == ',') return fail(peek_error("trailing comma"));
    if (*c != '}') return fail(peek_error("trailing characters"));
    ++index_;
    return true;
  }

  bool end_array() {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing a list"));
    if (*c == ',') {
      ++index_;
      return fail(peek_error(skip_whitespace() == ']' ? "trailing comma" : "trailing characters"));
    }
    if (*c != ']') return fail(peek_error("trailing characters"));
    ++index_;
    return true;
  }

  // Runs `body` on the object or array whose opening bracket is next, then reads the
  // closing bracket with `close`. A shape problem of `body` is placed where that closing
  // read stops, whether or not it succeeds: after the bracket when the text is well formed.
  template <typename Body>
  bool read_container(Body body, bool (BaselineReader::*close)()) {
    ++index_;
    if (body()) return (this->*close)();
    if (!shape_) return false;  // a problem already placed where it was met
    std::string shape = *std::move(shape_);
    shape_.reset();
    (void)(this->*close)();  // only for where it stops: the shape problem is worth reporting
    return fail(error(std::move(shape)));
  }
  template <typename Body>
  bool read_object(Body body) {
    return read_container(body, &BaselineReader::end_object);
  }
  template <typename Body>
  bool read_array(Body body) {
    return read_container(body, &BaselineReader::end_array);
  }

  // An object read into `map`, each value by `read_value`; a repeated key keeps its last.
  template <typename Value, typename ReadValue>
  bool read_map(std::map<std::string, Value>& map, ReadValue read_value) {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing a value"));
    if (*c != '{') return invalid_type("a map");
    return read_object([&] {
      bool first = true;
      std::optional<std::string> key;
      for (;;) {
        if (!next_key(first, key)) return false;
        if (!key) return true;
        if (!expect_colon()) return false;
        Value value{};
        if (!read_value(value)) return false;
        map[*key] = std::move(value);
      }
    });
  }

  bool read_unit_scores(std::map<std::string, std::uint32_t>& scores) {
    return read_map(scores, [this](std::uint32_t& score) { return read_u32(score); });
  }

  bool read_entries(std::map<std::string, std::map<std::string, std::uint32_t>>& entries) {
    return read_map(entries, [this](std::map<std::string, std::uint32_t>& scores) {
      return read_unit_scores(scores);
    });
  }

  // A value that starts with `c` and holds nothing nested, checked and dropped; an array
  // or object only has its bracket consumed and its closing bracket pushed on `open`.
  bool skip_scalar_or_open(char c, std::vector<char>& open, std::vector<bool>& first) {
    switch (c) {
      case 'n':
        ++index_;
        return expect_word("ull");
      case 't':
        ++index_;
        return expect_word("rue");
      case 'f':
        ++index_;
        return expect_word("alse");
      case '"': {
        ++index_;
        std::string ignored;
        return read_string_body(ignored);
      }
      case '[':
      case '{':
        ++index_;
        open.push_back(c == '[' ? ']' : '}');
        first.push_back(true);
        return true;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (c == '-') ++index_;
          Number ignored;
          return read_number(c != '-', ignored);
        }
        return fail(peek_error("expected value"));
    }
  }

  // Closes what ends here and finds where the next value starts, in `more`.
  bool close_finished(std::vector<char>& open, std::vector<bool>& first, bool& more) {
    more = false;
    while (!open.empty()) {
      bool is_first = first.back();
      if (open.back() == ']') {
        if (!next_element(is_first, more)) return false;
      } else {
        std::optional<std::string> key;
        if (!next_key(is_first, key)) return false;
        more = key.has_value();
        if (more && !expect_colon()) return false;
      }
      first.back() = is_first;
      if (more) return true;
      ++index_;  // the closing bracket
      open.pop_back();
      first.pop_back();
    }
    return true;
  }

  // Any JSON value, checked and dropped; nesting is followed without recursion.
  bool skip_value() {
    std::vector<char> open;  // the closing bracket of every enclosing array or object
    std::vector<bool> first;
    for (;;) {
      auto c = skip_whitespace();
      if (!c) return fail(peek_error("EOF while parsing a value"));
      if (!skip_scalar_or_open(*c, open, first)) return false;
      bool more = false;
      if (!close_finished(open, first, more)) return false;
      if (open.empty()) return true;
    }
  }

  // The fields of a baseline written as an object: "version" and "entries", in any order,
  // each once; other fields are skipped.
  bool read_fields(
      std::optional<std::uint32_t>& version,
      std::optional<std::map<std::string, std::map<std::string, std::uint32_t>>>& entries) {
    bool first = true;
    std::optional<std::string> key;
    for (;;) {
      if (!next_key(first, key)) return false;
      if (!key) break;
      if (*key == "version") {
        if (version) return fail_shape("duplicate field `version`");
        if (!expect_colon() || !read_u32(version.emplace())) return false;
      } else if (*key == "entries") {
        if (entries) return fail_shape("duplicate field `entries`");
        if (!expect_colon() || !read_entries(entries.emplace())) return false;
      } else if (!expect_colon() || !skip_value()) {
        return false;
      }
    }
    if (!version) return fail_shape("missing field `version`");
    if (!entries) return fail_shape("missing field `entries`");
    return true;
  }

  // A baseline written as an array: the version, then the entries.
  bool read_elements(
      std::optional<std::uint32_t>& version,
      std::optional<std::map<std::string, std::map<std::string, std::uint32_t>>>& entries) {
    bool first = true;
    bool more = false;
    constexpr std::string_view expected = ", expected struct Baseline with 2 elements";
    if (!next_element(first, more)) return false;
    if (!more) return fail_shape("invalid length 0" + std::string(expected));
    if (!read_u32(version.emplace())) return false;
    if (!next_element(first, more)) return false;
    if (!more) return fail_shape("invalid length 1" + std::string(expected));
    return read_entries(entries.emplace());
  }

  bool read_baseline(Baseline& baseline) {
    auto c = skip_whitespace();
    if (!c) return fail(peek_error("EOF while parsing a value"));
    std::optional<std::uint32_t> version;
    std::optional<std::map<std::string, std::map<std::string, std::uint32_t>>> entries;
    bool read = false;
    if (*c == '{') {
      read = read_object([&] { return read_fields(version, entries); });
    } else if (*c == '[') {
      read = read_array([&] { return read_elements(version, entries); });
    } else {
      return invalid_type("struct Baseline");
    }
    if (!read) return false;
    baseline.version = *version;
    baseline.entries = std::move(*entries);
    return true;
  }

  std::string_view text_;
  std::size_t index_ = 0;
  std::optional<Error> problem_;      // the first problem, with its place
  std::optional<std::string> shape_;  // a shape problem that its container has yet to place
};

}  // namespace

Result<Baseline> Baseline::load(const std::filesystem::path& path) {
  auto read = read_file(path, ReadOptions{.limit = kBaselineFileLimit, .kind = "baseline file"});
  if (!read) {
    read.error().path = path_text(path);
    return read.error();
  }
  if (!is_valid_utf8(*read)) {
    return Error{ErrorKind::Read, path_text(path), {}, {}, "stream did not contain valid UTF-8"};
  }
  auto baseline = BaselineReader(*read).read();
  if (!baseline) {
    baseline.error().path = path_text(path);
    return baseline;
  }
  if (baseline->version != kSupportedVersion) {
    return Error{ErrorKind::Json,
                 path_text(path),
                 {},
                 {},
                 "baseline format version " + std::to_string(baseline->version) +
                     " is not supported (expected " + std::to_string(kSupportedVersion) +
                     "); regenerate with --write-baseline"};
  }
  return baseline;
}

}  // namespace marlox
