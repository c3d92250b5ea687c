// toml++ is compiled here as a header-only library so that its TOML 1.1 features (newlines
// and trailing commas in inline tables, "\e" and "\xHH" escapes, times without seconds)
// are on; the packaged shared library is built without them. No other unit includes it.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#include "marlox-engine/config_toml.h"

#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "marlox-core/utf8.h"

namespace marlox {

namespace {

constexpr std::string_view kKnownKeys[] = {
    "name",          "domains",  "threshold",       "exclude",
    "toplevel",      "baseline", "strict-baseline", "report-unused-markers",
    "parse-warnings"};

// A problem of the text at `where`; the reader counts columns in code points from 1.
Error at(const toml::source_region& where, std::string_view message) {
  Error error{ErrorKind::Toml, {}, {}, {}, std::string(message)};
  if (where.begin.line != 0) {
    error.line = where.begin.line;
    error.column = where.begin.column;
  }
  return error;
}

// Entries of a table in ascending byte order of their keys.
std::vector<std::pair<const toml::key*, const toml::node*>> sorted(const toml::table& table) {
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first->str() < b.first->str(); });
  return entries;
}

// ---- TOML 1.1 conformance -------------------------------------------------------------

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The reader's unreleased mode also takes bare keys with "+" or non-ASCII letters, which
// TOML 1.1 does not allow; they are refused here by looking at the key's first character.
class BareKeyCheck {
 public:
  explicit BareKeyCheck(std::string_view text) : text_(text) {
    // The reader skips a byte-order mark without counting it as a column.
    line_starts_.push_back(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  Result<void> node(const toml::node& node) const {
    if (const toml::table* table = node.as_table()) return this->table(*table);
    if (const toml::array* array = node.as_array()) {
      for (const toml::node& element : *array) {
        if (auto checked = this->node(element); !checked) return checked;
      }
    }
    return {};
  }

  Result<void> table(const toml::table& table) const {
    for (const auto& [key, value] : table) {
      if (!is_bare_text(key.str()) && is_unquoted(key.source())) {
        return at(key.source(), "invalid unquoted key `" + std::string(key.str()) +
                                    "` (quote it: unquoted keys hold only A-Z, a-z, 0-9, "
                                    "`_` and `-`)");
      }
      if (auto checked = node(value); !checked) return checked;
    }
    return {};
  }

 private:
  static bool is_bare_text(std::string_view key) {
    if (key.empty()) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             c == '_' || c == '-';
    });
  }

  // Columns count code points from 1.
  bool is_unquoted(const toml::source_region& where) const {
    if (where.begin.line == 0 || where.begin.line > line_starts_.size()) return false;
    std::size_t pos = line_starts_[where.begin.line - 1];
    for (auto column = where.begin.column; column > 1 && pos < text_.size(); --column) {
      ++pos;
      while (pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos < text_.size() && text_[pos] != '"' && text_[pos] != '\'';
  }

  std::string_view text_;
  std::vector<std::size_t> line_starts_;
};

// ---- the reader's white-space fault ------------------------------------------------------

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
         (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x2060 ||
         c == 0x3000 || c == 0xFEFF;
}

// One such character where the reader would ask about it.
struct Exposed {
  std::size_t at = 0;  // byte offset
  std::size_t length = 0;
  char32_t value = 0;
};

// Follows the text as the reader tokenises it, far enough to tell strings and comments
// from the rest, and collects the exposed characters. Past a place where the reader stops
// with an error the answer no longer matters: the reader never gets there.
class ExposureScan {
 public:
  explicit ExposureScan(std::string_view text) : text_(text) {
    if (text.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
  }

  std::vector<Exposed> run() {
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
    if (has_undefined_whitespace_answer(c)) exposed_.push_back(Exposed{at_, length, c});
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
  std::vector<Exposed> exposed_;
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

// Stands in for the exposed characters: the reader reads a stand-in exactly as it should
// read the character it replaces (never white space; a bare-key character when the
// original is one), so the reader takes the path it would take on the original text.
// Stand-ins are characters the text neither holds nor names by an escape, so each one met
// in a result is a replaced character.
class StandIns {
 public:
  explicit StandIns(std::string_view text) : exposed_(ExposureScan(text).run()) {
    if (exposed_.empty()) return;
    const std::set<char32_t> taken = high_characters(text);
    CharacterPool keys{{0x10000, 0xEFFFF}};                       // bare-key characters
    CharacterPool others{{0xF0000, 0x10FFFD}, {0xE000, 0xF8FF}};  // neither
    for (const Exposed& exposed : exposed_) {
      if (stand_in_of_.contains(exposed.value)) continue;
      CharacterPool& pool = toml::impl::is_bare_key_character(exposed.value) ? keys : others;
      const std::optional<char32_t> stand_in = pool.take(taken);
      if (!stand_in) {
        complete_ = false;
        return;
      }
      stand_in_of_.emplace(exposed.value, *stand_in);
    }
  }

  // False when the text holds so many distinct characters that some exposed one found no
  // stand-in: it cannot be read safely.
  bool complete() const { return complete_; }

  bool empty() const { return exposed_.empty(); }

  std::string apply(std::string_view text) const {
    std::string out;
    std::size_t from = 0;
    for (const Exposed& exposed : exposed_) {
      out.append(text.substr(from, exposed.at - from));
      append_utf8(out, stand_in_of_.at(exposed.value));
      from = exposed.at + exposed.length;
    }
    out.append(text.substr(from));
    return out;
  }

  void restore(std::string& text) const {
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

  void restore(Config& config) const {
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

 private:
  // Characters from U+E000 up that the text holds or names by a "\U" escape.
  static std::set<char32_t> high_characters(std::string_view text) {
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

  static std::optional<char32_t> hex_value(std::string_view digits) {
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

  std::vector<Exposed> exposed_;
  std::map<char32_t, char32_t> stand_in_of_;
  bool complete_ = true;
};

// ---- schema -----------------------------------------------------------------------------

template <typename T>
using Converted = Result<T>;

std::string describe(const toml::node& node) {
  if (auto s = node.value<std::string>()) return "string \"" + *s + "\"";
  if (node.is_integer()) return "integer `" + std::to_string(*node.value<std::int64_t>()) + "`";
  if (node.is_boolean()) return *node.value<bool>() ? "boolean `true`" : "boolean `false`";
  if (node.is_floating_point()) return "floating-point number";
  if (node.is_table()) return "table";
  if (node.is_array()) return "array";
  if (node.is_date()) return "local date";
  if (node.is_time()) return "local time";
  return "date-time";
}

Error invalid_type(const toml::node& node, std::string_view expected, std::string_view key) {
  return at(node.source(), "invalid type: " + describe(node) + ", expected " +
                               std::string(expected) + " for key `" + std::string(key) + "`");
}

Converted<std::string> to_string(const toml::node& node, std::string_view key) {
  if (auto value = node.value<std::string>()) return *value;
  return invalid_type(node, "a string", key);
}

Converted<bool> to_bool(const toml::node& node, std::string_view key) {
  if (node.is_boolean()) return *node.value<bool>();
  return invalid_type(node, "a boolean (true or false)", key);
}

Converted<std::uint32_t> to_threshold(const toml::node& node, std::string_view key) {
  constexpr std::string_view expected = "an integer from 0 to 4294967295";
  if (!node.is_integer()) return invalid_type(node, expected, key);
  const std::int64_t value = *node.value_exact<std::int64_t>();
  if (value < 0 || value > std::int64_t{4294967295}) {
    return at(node.source(), "invalid value: integer `" + std::to_string(value) + "`, expected " +
                                 std::string(expected) + " for key `" + std::string(key) + "`");
  }
  return static_cast<std::uint32_t>(value);
}

Converted<std::vector<std::string>> to_strings(const toml::node& node, std::string_view key) {
  constexpr std::string_view expected = "an array of strings";
  const toml::array* array = node.as_array();
  if (!array) return invalid_type(node, expected, key);
  std::vector<std::string> out;
  for (const toml::node& element : *array) {
    auto value = element.value<std::string>();
    if (!value) return invalid_type(element, "a string in an array of strings", key);
    out.push_back(*value);
  }
  return out;
}

// Stores a converted value into `field`, or yields the conversion's error.
template <typename T, typename Field>
Result<void> store(Converted<T>&& converted, Field& field) {
  if (!converted) return converted.error();
  field = std::move(converted).value();
  return {};
}

Converted<LanguageSection> to_section(const toml::table& table, std::string_view name) {
  LanguageSection section;
  for (const auto& [key, node] : sorted(table)) {
    if (key->str() != "threshold") {
      return at(key->source(),
                "unknown field `" + std::string(key->str()) + "`, expected `threshold`");
    }
    auto stored = store(to_threshold(*node, std::string(name) + ".threshold"), section.threshold);
    if (!stored) return stored.error();
  }
  return section;
}

Result<void> convert_entry(std::string_view key, const toml::node& node, Config& config) {
  if (key == "name") return store(to_string(node, key), config.name);
  if (key == "domains") return store(to_strings(node, key), config.domains);
  if (key == "exclude") return store(to_strings(node, key), config.exclude);
  if (key == "threshold") return store(to_threshold(node, key), config.threshold);
  if (key == "toplevel") return store(to_bool(node, key), config.toplevel);
  if (key == "strict-baseline") return store(to_bool(node, key), config.strict_baseline);
  if (key == "report-unused-markers") {
    return store(to_bool(node, key), config.report_unused_markers);
  }
  if (key == "parse-warnings") return store(to_bool(node, key), config.parse_warnings);
  if (key == "baseline") {
    std::optional<std::string> text;
    if (auto stored = store(to_string(node, key), text); !stored) return stored;
    config.baseline = std::filesystem::path(*text);
    return {};
  }
  auto section = to_section(*node.as_table(), key);  // the key check let only tables through
  if (!section) return section.error();
  config.languages.emplace(std::string(key), *section);
  return {};
}

bool is_known(std::string_view key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

// The first top-level key that is neither known nor a table, in byte order.
Result<void> unknown_key(const toml::table& document) {
  for (const auto& [key, node] : sorted(document)) {
    if (is_known(key->str()) || node->is_table()) continue;
    std::string message = "unknown key `" + std::string(key->str()) + "`";
    const std::vector<std::string_view> known(std::begin(kKnownKeys), std::end(kKnownKeys));
    if (auto suggestion = suggest(key->str(), known)) {
      message += "; did you mean `" + std::string(*suggestion) + "`?";
    }
    return Error{ErrorKind::Config, {}, {}, {}, std::move(message)};
  }
  return {};
}

// The configuration held by `text`, or the message of its first problem.
Result<Config> read_config(std::string_view text) {
  toml::table document;
  try {
    document = toml::parse(text);
  } catch (const toml::parse_error& error) {
    std::string description(error.description());
    // The reader writes "Error while parsing ..."; messages here start in lower case.
    if (!description.empty() && description[0] >= 'A' && description[0] <= 'Z')
      description[0] += 'a' - 'A';
    return at(error.source(), description);
  }
  if (auto checked = BareKeyCheck(text).table(document); !checked) return checked.error();
  if (auto checked = unknown_key(document); !checked) return checked.error();

  Config config;
  for (const auto& [key, node] : sorted(document)) {
    if (auto converted = convert_entry(key->str(), *node, config); !converted) {
      return converted.error();
    }
  }
  return config;
}

}  // namespace

Result<Config> config_from_toml(std::string_view text) {
  const StandIns stand_ins(text);
  if (stand_ins.empty()) return read_config(text);
  if (!stand_ins.complete()) {
    return at(toml::source_region{}, "too many distinct characters to read the file safely");
  }
  auto result = read_config(stand_ins.apply(text));
  if (result) {
    stand_ins.restore(*result);
  } else {
    stand_ins.restore(result.error().message);
  }
  return result;
}

}  // namespace marlox
