#include "marlox-engine/config_toml_guard.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>

#include "marlox-base/utf8.h"

namespace marlox {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// toml++ 3.3.0 asks whether the character in hand is white space at every token boundary
// outside strings and comments, and in multi-line basic strings right after a backslash
// and after a line-ending backslash. For the characters below its table has no answer: it
// reaches __builtin_unreachable, whose behaviour is undefined. Everywhere else it reads
// them as it should.
bool has_undefined_whitespace_answer(char32_t c) {
  return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
         (c >= 0xFB26 && c <= 0xFEFE);
}

bool is_ascii_whitespace(char32_t c) {
  return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r');
}

// What the reader takes for horizontal white space, outside the characters it has no
// answer for.
bool is_horizontal_whitespace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 ||
         c == 0xFEFF;
}

// Follows the text as the reader tokenises it, far enough to tell strings and comments
// from the rest, and collects the exposed characters. Past a place where the reader stops
// with an error the answer no longer matters: the reader never gets there.
class ExposureScan {
 public:
  explicit ExposureScan(std::string_view text) : text_(text) {
    if (text.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
  }

  std::vector<ExposedCharacter> run() {
    while (at_ < text_.size()) {
      const Utf8Step step = decode_utf8(text_, at_);
      const char32_t c = step.value.value_or(0xFFFD);
      switch (context_) {
        case Context::Code:
          code(c, step.length);
          break;
        case Context::Comment:
          if (c == '\n') back_to_code(0);
          at_ += step.length;
          break;
        case Context::Basic:
          if (c == '\\')
            at_ += 1 + (at_ + 1 < text_.size() ? decode_utf8(text_, at_ + 1).length : 0);
          else
            end_single_line(c, '"', step.length);
          break;
        case Context::Literal:
          end_single_line(c, '\'', step.length);
          break;
        case Context::MultiLineBasic:
          multi_line_basic(c, step.length);
          break;
        case Context::MultiLineLiteral:
          if (c == '\'')
            multi_line_quotes('\'');
          else
            at_ += step.length;
          break;
      }
    }
    return std::move(exposed_);
  }

 private:
  enum class Context { Code, Comment, Basic, Literal, MultiLineBasic, MultiLineLiteral };

  std::size_t quote_run(char quote) const {
    std::size_t end = at_;
    while (end < text_.size() && text_[end] == quote) ++end;
    return end - at_;
  }

  void expose(char32_t c, std::size_t length) {
    if (has_undefined_whitespace_answer(c)) exposed_.push_back(ExposedCharacter{at_, length, c});
  }

  static bool ends_value_scan(char32_t c) {
    return is_ascii_whitespace(c) || c == ']' || c == '}' || c == ',' || c == '#';
  }

  // Outside strings and comments. A value that starts with a digit or a sign is scanned up
  // to the next value terminator, through quotes and brackets. Elsewhere a quote opens a
  // string where a key or a value starts; any other quote is read as a plain character,
  // as the reader does when it scans a date-time with a space in it.
  void code(char32_t c, std::size_t length) {
    if (scanning_value_ && !ends_value_scan(c)) {
      expose(c, length);
      step_code(c, length);
      return;
    }
    scanning_value_ = false;
    if (c == '#') {
      context_ = Context::Comment;
      at_ += length;
      return;
    }
    if ((c == '"' || c == '\'') && opens_string()) {
      open_string(static_cast<char>(c));
      return;
    }
    const bool token_start = previous_ == 0 || is_ascii_whitespace(previous_) || previous_ == '=' ||
                             previous_ == '[' || previous_ == ',';
    if (token_start && (last_ == '=' || last_ == '[' || last_ == ',') &&
        ((c >= '0' && c <= '9') || c == '+' || c == '-')) {
      scanning_value_ = true;
    }
    expose(c, length);
    step_code(c, length);
  }

  bool opens_string() const {
    return last_ == 0 || last_ == '=' || last_ == '[' || last_ == '{' || last_ == ',' ||
           last_ == '.';
  }

  void step_code(char32_t c, std::size_t length) {
    if (c == '\n') {
      last_ = previous_ = 0;
    } else {
      if (!is_ascii_whitespace(c)) last_ = c;
      previous_ = c;
    }
    at_ += length;
  }

  // Back outside strings and comments: a string's end is a character of its own, a
  // comment's end a new line.
  void back_to_code(char32_t last) {
    context_ = Context::Code;
    last_ = previous_ = last;
  }

  // Three quotes open a multi-line string, two an empty one.
  void open_string(char quote) {
    const std::size_t run = quote_run(quote);
    if (run >= 3) {
      at_ += 3;
      context_ = quote == '"' ? Context::MultiLineBasic : Context::MultiLineLiteral;
      escaped_ = skipping_ = false;
    } else if (run == 2) {
      at_ += 2;
      back_to_code(static_cast<char32_t>(quote));
    } else {
      at_ += 1;
      context_ = quote == '"' ? Context::Basic : Context::Literal;
    }
  }

  void end_single_line(char32_t c, char quote, std::size_t length) {
    if (c == '\n') back_to_code(0);
    if (c == static_cast<char32_t>(quote)) back_to_code(c);
    at_ += length;
  }

  // A run of one or two quotes is content; three to five close the string, the ones
  // beyond three being content.
  void multi_line_quotes(char quote) {
    const std::size_t run = quote_run(quote);
    if (run >= 3) {
      at_ += std::min<std::size_t>(run, 5);
      back_to_code(static_cast<char32_t>(quote));
    } else {
      at_ += run;
    }
    skipping_ = false;
  }

  void multi_line_basic(char32_t c, std::size_t length) {
    if (escaped_) {
      // The reader asks whether an escaped character is white space (a line-ending
      // backslash) before reading it as an escape.
      escaped_ = false;
      expose(c, length);
      if (is_ascii_whitespace(c)) skipping_ = true;
      at_ += length;
    } else if (c == '"') {
      multi_line_quotes('"');
    } else if (c == '\\') {
      escaped_ = true;
      skipping_ = false;
      at_ += length;
    } else {
      // After a line-ending backslash, line breaks pass and every other character is asked
      // about until one is not horizontal white space (which includes some non-ASCII ones).
      if (skipping_ && !(c >= '\n' && c <= '\r')) {
        expose(c, length);
        skipping_ = is_horizontal_whitespace(c);
      }
      at_ += length;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Context context_ = Context::Code;
  char32_t last_ = 0;      // the last character on the line but white space, or 0
  char32_t previous_ = 0;  // the last character on the line, or 0
  bool scanning_value_ = false;
  bool escaped_ = false;   // multi-line basic: the character after a backslash is next
  bool skipping_ = false;  // multi-line basic: after a line-ending backslash
  std::vector<ExposedCharacter> exposed_;
};

// Unused characters of some ranges, handed out in order.
class CharacterPool {
 public:
  struct Range {
    char32_t first;
    char32_t last;
  };

  CharacterPool(std::initializer_list<Range> ranges) : ranges_(ranges) {}

  std::optional<char32_t> take(const std::set<char32_t>& taken) {
    for (; range_ < ranges_.size(); ++range_) {
      const Range& range = ranges_[range_];
      if (next_ < range.first) next_ = range.first;
      while (next_ <= range.last && taken.contains(next_)) ++next_;
      if (next_ <= range.last) return next_++;
    }
    return std::nullopt;
  }

 private:
  std::vector<Range> ranges_;
  std::size_t range_ = 0;
  char32_t next_ = 0;
};

// The value of eight hexadecimal digits, or nothing.
std::optional<char32_t> hex_value(std::string_view digits) {
  if (digits.size() != 8) return std::nullopt;
  char32_t value = 0;
  for (char c : digits) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// Characters from U+E000 up that the text holds or names by a "\U" escape.
std::set<char32_t> high_characters(std::string_view text) {
  std::set<char32_t> found;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8(text, at);
    if (step.value && *step.value >= 0xE000) found.insert(*step.value);
    at += step.length;
  }
  for (std::size_t at = text.find("\\U"); at != std::string_view::npos;
       at = text.find("\\U", at + 1)) {
    if (auto value = hex_value(text.substr(at + 2, 8))) found.insert(*value);
  }
  return found;
}

}  // namespace

StandIns::StandIns(std::string_view text, bool (*is_bare_key_character)(char32_t))
    : exposed_(ExposureScan(text).run()) {
  if (exposed_.empty()) return;
  const std::set<char32_t> taken = high_characters(text);
  CharacterPool keys{{0x10000, 0xEFFFF}};                       // bare-key characters
  CharacterPool others{{0xF0000, 0x10FFFD}, {0xE000, 0xF8FF}};  // neither
  for (const ExposedCharacter& exposed : exposed_) {
    if (stand_in_of_.contains(exposed.value)) continue;
    CharacterPool& pool = is_bare_key_character(exposed.value) ? keys : others;
    const std::optional<char32_t> stand_in = pool.take(taken);
    if (!stand_in) {
      complete_ = false;
      return;
    }
    stand_in_of_.emplace(exposed.value, *stand_in);
  }
}

std::string StandIns::apply(std::string_view text) const {
  std::string out;
  std::size_t from = 0;
  for (const ExposedCharacter& exposed : exposed_) {
    out.append(text.substr(from, exposed.at - from));
    append_utf8(out, stand_in_of_.at(exposed.value));
    from = exposed.at + exposed.length;
  }
  out.append(text.substr(from));
  return out;
}

void StandIns::restore(std::string& text) const {
  for (const auto& [original, stand_in] : stand_in_of_) {
    std::string from;
    std::string to;
    append_utf8(from, stand_in);
    append_utf8(to, original);
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
}

void StandIns::restore(Config& config) const {
  if (config.name) restore(*config.name);
  for (auto* globs : {&config.domains, &config.exclude}) {
    if (!*globs) continue;
    for (std::string& glob : **globs) restore(glob);
  }
  if (config.baseline) {
    std::string path = config.baseline->string();
    restore(path);
    config.baseline = std::filesystem::path(path);
  }
  std::map<std::string, LanguageSection> languages;
  for (auto& [name, section] : config.languages) {
    std::string key = name;
    restore(key);
    languages.emplace(std::move(key), section);
  }
  config.languages = std::move(languages);
}

}  // namespace marlox
