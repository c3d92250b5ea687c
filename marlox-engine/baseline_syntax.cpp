/*
 * Turns the point where the JSON parser stopped into the reader's own message and line/column, and
 * names numbers for type messages. A Walk starts at the end of the last value, key or bracket the
 * handler saw. It steps over white space and the separators that the Step expects, and either
 * blames a separator or bracket itself or defers to the ParserStop for the token the parser broke
 * in. error_at turns a byte offset into a line and column, and shortest_decimal gives the float
 * text used in "floating point `...`".
 */
#include "marlox-engine/baseline_syntax.h"

#include <algorithm>
#include <charconv>

namespace marlox::baseline_syntax {
namespace {

// The parser's words for the problems of a string, as the reader words them. A problem met
// at the end of the text is "EOF while parsing a string" instead.
struct StringProblem {
  std::string_view parser_words;
  std::string_view message;
};
// Two different parser problems share "invalid escape", and a missing closing quote is reported as
// running out of text.
constexpr StringProblem kStringProblems[] = {
    {"invalid string: control character",
     "control character (\\u0000-\\u001F) found while parsing a string"},
    {"invalid string: missing closing quote", "EOF while parsing a string"},
    {"invalid string: forbidden character after backslash", "invalid escape"},
    {"invalid string: '\\u' must be followed by 4 hex digits", "invalid escape"},
    {"invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF",
     "lone leading surrogate in hex escape"},
};
// The parser's words for a leading surrogate that no trailing one follows: either no "\u"
// follows it, or the escape that follows is not a trailing surrogate.
constexpr std::string_view kUnpairedSurrogate =
    "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";

// Walks the text as the reader expects it, from the end of what the parser last reported
// to the separator, bracket or token that is wrong.
class Walk {
 public:
  Walk(std::string_view text, const ParserStop& stop) : text_(text), stop_(stop) {}

  // Done means the whole baseline was read, so anything after it is trailing: in `{"version": 1,
  // "entries": {}} x` the next token is at offset 30, giving column 31.
  Error after(Step step, std::size_t end) const {
    switch (step) {
      case Step::TopValue:
        return value(end);
      case Step::ObjectOpened:
        return key_or_close(end, true);
      case Step::KeyRead:
        return colon_and_value(end);
      case Step::ObjectValueRead:
        return key_or_close(end, false);
      case Step::ArrayOpened:
        return value_or_close(end, true);
      case Step::ArrayValueRead:
        return value_or_close(end, false);
      case Step::ElementsRead:
        return elements_end(end);
      case Step::Done:
        break;
    }
    return at(next_token(end) + 1, "trailing characters");
  }

 private:
  Error at(std::size_t end, std::string message) const {
    return error_at(text_, end, std::move(message));
  }
  Error at_end(std::string message) const { return at(text_.size(), std::move(message)); }
  std::size_t next_token(std::size_t from) const { return skip_white_space(text_, from); }

  // ---- separators and brackets ----

  Error value(std::size_t from) const {
    // A leading n, t or f starts a literal and a digit or '-' starts a number, so the parser's
    // stop inside that token is used; any other byte is blamed at its own column.
    const std::size_t start = next_token(from);
    if (start == text_.size()) return at_end("EOF while parsing a value");
    const char c = text_[start];
    if (c == 'n' || c == 't' || c == 'f') return literal_problem();
    if (c == '-' || (c >= '0' && c <= '9')) return number_problem();
    if (c == '"') return string_problem();
    return at(start + 1, "expected value");
  }

  // `first` is true straight after "{", where no comma is due. After a comma, a "}" is a trailing
  // comma: in `{"version": 1,}` the comma is at offset 13 and "}" at 14, giving column 15.
  Error key_or_close(std::size_t from, bool first) const {
    std::size_t start = next_token(from);
    if (start == text_.size()) return at_end("EOF while parsing an object");
    if (!first) {
      if (text_[start] != ',') return at(start + 1, "expected `,` or `}`");
      start = next_token(start + 1);
    }
    if (start == text_.size()) return at_end("EOF while parsing a value");
    if (text_[start] == '}') return at(start + 1, "trailing comma");
    if (text_[start] != '"') return at(start + 1, "key must be a string");
    return string_problem();
  }

  Error colon_and_value(std::size_t from) const {
    const std::size_t start = next_token(from);
    if (start == text_.size()) return at_end("EOF while parsing an object");
    if (text_[start] != ':') return at(start + 1, "expected `:`");
    return value(start + 1);
  }

  Error value_or_close(std::size_t from, bool first) const {
    std::size_t start = next_token(from);
    if (start == text_.size()) return at_end("EOF while parsing a list");
    if (!first) {
      if (text_[start] != ',') return at(start + 1, "expected `,` or `]`");
      start = next_token(start + 1);
      if (start == text_.size()) return at_end("EOF while parsing a value");
      if (text_[start] == ']') return at(start + 1, "trailing comma");
    }
    return value(start);
  }

  // A baseline written as an array has exactly two elements. A comma then "]" is a trailing comma
  // and a comma then anything else is trailing characters: "[1, {}, 3]" and "[1, {}, ]" both stop
  // at column 9.
  Error elements_end(std::size_t from) const {
    const std::size_t start = next_token(from);
    if (start == text_.size()) return at_end("EOF while parsing a list");
    if (text_[start] != ',') return at(start + 1, "trailing characters");
    const std::size_t next = next_token(start + 1);
    const bool closes = next < text_.size() && text_[next] == ']';
    return at(next + 1, closes ? "trailing comma" : "trailing characters");
  }

  // ---- the token the parser stopped in ----

  bool stopped_at_end() const { return stop_.position > text_.size(); }
  Error stopped(std::string message) const {
    return at(std::min(stop_.position, text_.size()), std::move(message));
  }

  Error literal_problem() const {
    return stopped(stopped_at_end() ? "EOF while parsing a value" : "expected ident");
  }

  Error number_problem() const {
    // The out-of-range flag is checked first because the parser's words are not consulted for
    // numbers.
    if (stop_.number_out_of_range) return stopped("number out of range");
    return stopped(stopped_at_end() ? "EOF while parsing a value" : "invalid number");
  }

  Error string_problem() const {
    const std::string_view words = stop_.words;
    if (words.find(kUnpairedSurrogate) != std::string_view::npos) {
      return stopped(follows_escape() ? "lone leading surrogate in hex escape"
                                      : "unexpected end of hex escape");
    }
    if (stopped_at_end()) return stopped("EOF while parsing a string");
    for (const StringProblem& problem : kStringProblems) {
      if (words.find(problem.parser_words) != std::string_view::npos) {
        return stopped(std::string(problem.message));
      }
    }
    return stopped(std::string(words));  // a problem the reader never met: the parser's words
  }

  // Whether the parser stopped just after a whole "\uXXXX" escape.
  bool follows_escape() const {
    return !stopped_at_end() && stop_.position >= 6 && text_[stop_.position - 6] == '\\' &&
           text_[stop_.position - 5] == 'u';
  }

  std::string_view text_;
  ParserStop stop_;
};

// The shortest text that reads back as `value`: plain decimals with at least one fraction
// digit ("1.5", "100.0", "0.001"), and an exponent only for very large or very small values
// ("1e20", "1.25e-7").
std::string shortest_decimal(double value) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back exactly. The dot is
  // dropped to leave the bare digits, and the exponent is parsed separately.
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
  // For 1.5 ("1.5e+00") the digits are "15" and point is 1, giving "1.5". For 100 ("1e+02") point
  // is 3, at least the 1 digit, giving "100.0". For -0.0 ("-0e+00") the sign is kept, giving
  // "-0.0".
  int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    return sign + digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  }
  if (point > 0 && point <= 16) {
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  // For 0.001 ("1e-03") point is -2, giving "0." plus two zeros plus "1". For 1e-7 point is -6, so
  // it falls through to the exponent form.
  if (point > -5 && point <= 0) {
    return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  }
  // 18446744073709551616 gives 17 digits and exponent 19, so point is 20, past 16, and the text is
  // "1.8446744073709552e19".
  std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return sign + mantissa + "e" + std::to_string(exponent);
}

}  // namespace

Error error_at(std::string_view text, std::size_t end, std::string message) {
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return Error{ErrorKind::Json, {}, line, column, std::move(message)};
}

// Only the four JSON blanks are skipped, and the result is the text's length when nothing else
// follows.
std::size_t skip_white_space(std::string_view text, std::size_t from) {
  while (from < text.size() &&
         (text[from] == ' ' || text[from] == '\n' || text[from] == '\t' || text[from] == '\r')) {
    ++from;
  }
  return from;
}

std::string integer_text(std::string_view digits) {
  return "integer `" + std::string(digits) + "`";
}

std::string float_text(double value) {
  return "floating point `" + shortest_decimal(value) + "`";
}

Error syntax_problem(std::string_view text, Step step, std::size_t end, const ParserStop& stop) {
  return Walk(text, stop).after(step, end);
}

// The stop is empty because the value itself was read well. From ElementsRead, the walk blames the
// comma and the token after it without consulting the stop.
Error misplaced_value(std::string_view text, Step step, std::size_t end) {
  return Walk(text, ParserStop{}).after(step, end);
}

}  // namespace marlox::baseline_syntax
