// Reading a baseline file. The reader accepts exactly the documented shape and describes
// every problem with its line and column, so that a hand-edited file can be mended.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "marlox-core/utf8.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/files.h"

namespace marlox {
namespace {

constexpr std::uint32_t kSupportedVersion = 1;

// A problem with its place already in the text.
struct ReadError {
  std::string text;
};

// A problem found by the shape checks, placed by the caller once the enclosing object or
// array has been read up to its end (or up to where reading it stopped).
struct ShapeError {
  std::string text;
};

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
  int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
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
class BaselineReader {
 public:
  explicit BaselineReader(std::string_view text) : text_(text) {}

  Baseline read() {
    Baseline baseline = read_baseline();
    if (skip_whitespace()) throw peek_error("trailing characters");
    return baseline;
  }

 private:
  // ---- places and errors ----

  ReadError error_at(std::size_t end, std::string_view message) const {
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
    return ReadError{std::string(message) + " at line " + std::to_string(line) + " column " +
                     std::to_string(column)};
  }
  // Placed at the last byte consumed.
  ReadError error(std::string_view message) const { return error_at(index_, message); }
  // Placed at the next byte, which has been looked at but not consumed.
  ReadError peek_error(std::string_view message) const {
    return error_at(std::min(text_.size(), index_ + 1), message);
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

  void expect_word(std::string_view rest) {
    for (char expected : rest) {
      auto c = next();
      if (!c) throw error("EOF while parsing a value");
      if (*c != expected) throw error("expected ident");
    }
  }

  std::uint32_t read_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      auto c = next();
      if (!c) throw error("EOF while parsing a string");
      int digit;
      if (*c >= '0' && *c <= '9') {
        digit = *c - '0';
      } else if (*c >= 'a' && *c <= 'f') {
        digit = *c - 'a' + 10;
      } else if (*c >= 'A' && *c <= 'F') {
        digit = *c - 'A' + 10;
      } else {
        throw error("invalid escape");
      }
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  }

  char32_t read_unicode_escape() {
    std::uint32_t first = read_hex4();
    if (first >= 0xDC00 && first <= 0xDFFF) throw error("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) return first;
    if (next() != '\\' || next() != 'u') throw error("unexpected end of hex escape");
    std::uint32_t second = read_hex4();
    if (second < 0xDC00 || second > 0xDFFF) throw error("lone leading surrogate in hex escape");
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }

  // The opening quote has been consumed.
  std::string read_string_body() {
    std::string out;
    for (;;) {
      auto c = next();
      if (!c) throw error("EOF while parsing a string");
      if (*c == '"') return out;
      if (static_cast<unsigned char>(*c) < 0x20) {
        throw error("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (*c != '\\') {
        out += *c;
        continue;
      }
      auto escape = next();
      if (!escape) throw error("EOF while parsing a string");
      switch (*escape) {
        case '"':
        case '\\':
        case '/':
          out += *escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          append_utf8(out, read_unicode_escape());
          break;
        default:
          throw error("invalid escape");
      }
    }
  }

  bool at_digit() const {
    auto c = peek();
    return c && *c >= '0' && *c <= '9';
  }

  // The sign, if any, has been consumed.
  Number read_number(bool positive) {
    std::size_t start = index_ - (positive ? 0 : 1);
    auto first = next();
    if (!first) throw error("EOF while parsing a value");
    bool is_integer = true;
    bool overflow = false;
    std::uint64_t magnitude = 0;
    if (*first == '0') {
      if (at_digit()) throw peek_error("invalid number");
    } else if (*first >= '1' && *first <= '9') {
      magnitude = static_cast<std::uint64_t>(*first - '0');
      while (at_digit()) {
        auto digit = static_cast<std::uint64_t>(*next() - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
      }
    } else {
      throw error("invalid number");
    }
    if (peek() == '.') {
      ++index_;
      is_integer = false;
      if (!at_digit()) throw peek_error(peek() ? "invalid number" : "EOF while parsing a value");
      while (at_digit()) ++index_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++index_;
      is_integer = false;
      if (peek() == '+' || peek() == '-') ++index_;
      auto digit = next();
      if (!digit) throw error("EOF while parsing a value");
      if (*digit < '0' || *digit > '9') throw error("invalid number");
      while (at_digit()) ++index_;
    }
    Number number;
    if (is_integer && !overflow && positive) {
      number.kind = Number::Kind::Unsigned;
      number.unsigned_value = magnitude;
      return number;
    }
    // "-0" and anything below the smallest signed integer are read as floating point.
    if (is_integer && !overflow && magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
      number.kind = Number::Kind::Signed;
      number.signed_value = static_cast<std::int64_t>(0 - magnitude);
      return number;
    }
    number.kind = Number::Kind::Float;
    std::string digits(text_.substr(start, index_ - start));
    number.float_value = std::strtod(digits.c_str(), nullptr);
    if (number.float_value == HUGE_VAL || number.float_value == -HUGE_VAL) {
      throw error("number out of range");
    }
    return number;
  }

  // What stands where a value of the kind `expected` should be, as an error.
  ReadError invalid_type(std::string_view expected) {
    std::string found;
    char c = peek().value_or('\0');
    if (c == 'n') {
      ++index_;
      expect_word("ull");
      found = "null";
    } else if (c == 't' || c == 'f') {
      ++index_;
      expect_word(c == 't' ? "rue" : "alse");
      found = c == 't' ? "boolean `true`" : "boolean `false`";
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      if (c == '-') ++index_;
      found = number_text(read_number(c != '-'));
    } else if (c == '"') {
      ++index_;
      found = "string " + debug_quoted(read_string_body());
    } else if (c == '[') {
      found = "sequence";
    } else if (c == '{') {
      found = "map";
    } else {
      return peek_error("expected value");
    }
    return error("invalid type: " + found + ", expected " + std::string(expected));
  }

  // ---- the shapes of a baseline ----

  std::uint32_t read_u32() {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing a value");
    if (*c != '-' && (*c < '0' || *c > '9')) throw invalid_type("u32");
    if (*c == '-') ++index_;
    Number number = read_number(*c != '-');
    if (number.kind == Number::Kind::Unsigned &&
        number.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(number.unsigned_value);
    }
    std::string what = number.kind == Number::Kind::Float ? "invalid type: " : "invalid value: ";
    throw error(what + number_text(number) + ", expected u32");
  }

  // Reads a key of an object whose "{" has been consumed; nothing at its "}".
  std::optional<std::string> next_key(bool& first) {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing an object");
    if (*c == '}') return std::nullopt;
    if (!first) {
      if (*c != ',') throw peek_error("expected `,` or `}`");
      ++index_;
      c = skip_whitespace();
    }
    first = false;
    if (!c) throw peek_error("EOF while parsing a value");
    if (*c == '}') throw peek_error("trailing comma");
    if (*c != '"') throw peek_error("key must be a string");
    ++index_;
    return read_string_body();
  }

  void expect_colon() {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing an object");
    if (*c != ':') throw peek_error("expected `:`");
    ++index_;
  }

  // Whether another element of an array whose "[" has been consumed follows.
  bool next_element(bool& first) {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing a list");
    if (*c == ']') return false;
    if (!first) {
      if (*c != ',') throw peek_error("expected `,` or `]`");
      ++index_;
      c = skip_whitespace();
    }
    first = false;
    if (!c) throw peek_error("EOF while parsing a value");
    if (*c == ']') throw peek_error("trailing comma");
    return true;
  }

  void end_object() {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing an object");
    if (*c == ',') throw peek_error("trailing comma");
    if (*c != '}') throw peek_error("trailing characters");
    ++index_;
  }

  void end_array() {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing a list");
    if (*c == ',') {
      ++index_;
      throw peek_error(skip_whitespace() == ']' ? "trailing comma" : "trailing characters");
    }
    if (*c != ']') throw peek_error("trailing characters");
    ++index_;
  }

  // Runs `body` on the object or array whose opening bracket is next, then reads the
  // closing bracket with `close`. A shape error from `body` is reported at the place where
  // that closing read stops, whether or not it succeeds: after the bracket when the text is
  // well formed.
  template <typename Body>
  void read_container(Body body, void (BaselineReader::*close)()) {
    ++index_;
    try {
      body();
    } catch (const ShapeError& shape) {
      try {
        (this->*close)();
      } catch (const ReadError&) {
        // The shape error is the one worth reporting.
      }
      throw error(shape.text);
    }
    (this->*close)();
  }
  template <typename Body>
  void read_object(Body body) {
    read_container(body, &BaselineReader::end_object);
  }
  template <typename Body>
  void read_array(Body body) {
    read_container(body, &BaselineReader::end_array);
  }

  // An object read into a map, each value by `read_value`; a repeated key keeps its last.
  template <typename ReadValue>
  auto read_map(ReadValue read_value) {
    std::map<std::string, decltype(read_value())> map;
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing a value");
    if (*c != '{') throw invalid_type("a map");
    read_object([&] {
      bool first = true;
      while (auto key = next_key(first)) {
        expect_colon();
        map[*key] = read_value();
      }
    });
    return map;
  }

  std::map<std::string, std::uint32_t> read_unit_scores() {
    return read_map([this] { return read_u32(); });
  }

  std::map<std::string, std::map<std::string, std::uint32_t>> read_entries() {
    return read_map([this] { return read_unit_scores(); });
  }

  // Any JSON value, checked and dropped; nesting is followed without recursion.
  void skip_value() {
    std::vector<char> open;  // the closing bracket of every enclosing array or object
    std::vector<bool> first;
    for (;;) {
      auto c = skip_whitespace();
      if (!c) throw peek_error("EOF while parsing a value");
      switch (*c) {
        case 'n':
          ++index_;
          expect_word("ull");
          break;
        case 't':
          ++index_;
          expect_word("rue");
          break;
        case 'f':
          ++index_;
          expect_word("alse");
          break;
        case '"':
          ++index_;
          read_string_body();
          break;
        case '[':
        case '{':
          ++index_;
          open.push_back(*c == '[' ? ']' : '}');
          first.push_back(true);
          break;
        default:
          if (*c == '-' || (*c >= '0' && *c <= '9')) {
            if (*c == '-') ++index_;
            read_number(*c != '-');
          } else {
            throw peek_error("expected value");
          }
      }
      // Close what ends here and find where the next value starts.
      while (!open.empty()) {
        bool more;
        if (open.back() == ']') {
          bool is_first = first.back();
          more = next_element(is_first);
          first.back() = is_first;
        } else {
          bool is_first = first.back();
          more = next_key(is_first).has_value();
          first.back() = is_first;
          if (more) expect_colon();
        }
        if (more) break;
        ++index_;  // the closing bracket
        open.pop_back();
        first.pop_back();
      }
      if (open.empty()) return;
    }
  }

  Baseline read_baseline() {
    auto c = skip_whitespace();
    if (!c) throw peek_error("EOF while parsing a value");
    std::optional<std::uint32_t> version;
    std::optional<std::map<std::string, std::map<std::string, std::uint32_t>>> entries;
    if (*c == '{') {
      read_object([&] {
        bool first = true;
        while (auto key = next_key(first)) {
          if (*key == "version") {
            if (version) throw ShapeError{"duplicate field `version`"};
            expect_colon();
            version = read_u32();
          } else if (*key == "entries") {
            if (entries) throw ShapeError{"duplicate field `entries`"};
            expect_colon();
            entries = read_entries();
          } else {
            expect_colon();
            skip_value();
          }
        }
        if (!version) throw ShapeError{"missing field `version`"};
        if (!entries) throw ShapeError{"missing field `entries`"};
      });
    } else if (*c == '[') {
      read_array([&] {
        bool first = true;
        constexpr std::string_view expected = ", expected struct Baseline with 2 elements";
        if (!next_element(first)) throw ShapeError{"invalid length 0" + std::string(expected)};
        version = read_u32();
        if (!next_element(first)) throw ShapeError{"invalid length 1" + std::string(expected)};
        entries = read_entries();
      });
    } else {
      throw invalid_type("struct Baseline");
    }
    Baseline baseline;
    baseline.version = *version;
    baseline.entries = std::move(*entries);
    return baseline;
  }

  std::string_view text_;
  std::size_t index_ = 0;
};

}  // namespace

std::variant<Baseline, std::string> Baseline::load(const std::filesystem::path& path) {
  auto read = read_file(path, ReadOptions{.limit = kBaselineFileLimit, .kind = "baseline file"});
  if (auto* failure = std::get_if<ReadFailure>(&read)) return std::move(failure->text);
  const std::string& text = std::get<std::string>(read);
  if (!is_valid_utf8(text)) return std::string("stream did not contain valid UTF-8");
  Baseline baseline;
  try {
    baseline = BaselineReader(text).read();
  } catch (const ReadError& failure) {
    return failure.text;
  }
  if (baseline.version != kSupportedVersion) {
    return "baseline format version " + std::to_string(baseline.version) +
           " is not supported (expected " + std::to_string(kSupportedVersion) +
           "); regenerate with --write-baseline";
  }
  return baseline;
}

}  // namespace marlox
