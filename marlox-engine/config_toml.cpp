// toml++ is compiled here as a header-only library so that its TOML 1.1 features (newlines
// and trailing commas in inline tables, "\e" and "\xHH" escapes, times without seconds)
// are on; the packaged shared library is built without them. No other unit compiles the
// reader.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
// Header-only mode and unreleased features must be set before toml++ is included below, so that
// this unit compiles the reader's code with those features on.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#include "marlox-engine/config_toml.h"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "marlox-base/utf8.h"
#include "marlox-engine/config_toml_guard.h"

namespace marlox {

namespace {

// These are the top-level keys that are not tables. unknown_key filters against them and also
// passes them to suggest. Any top-level table whose name is not listed here becomes a language
// section.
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
  // The pointers point into `table`, which must outlive the returned vector.
  for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
  // Sorting makes the order of checks independent of the table's own iteration order: keys `b` and
  // `a` are always visited as `a`, then `b`.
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

  // Recurses through tables and arrays, including tables held in arrays. Scalars hold no keys and
  // pass.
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
      // A key is refused only when its text is not plain bare-key text and it was written without
      // quotes. For a quoted key such as "é", the source position points at the quote, so it
      // passes.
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
    // With no known line, or a line past the text's end, the key is taken as quoted and no error
    // is raised.
    if (where.begin.line == 0 || where.begin.line > line_starts_.size()) return false;
    std::size_t pos = line_starts_[where.begin.line - 1];
    // Steps over column − 1 code points from the line start, each a lead byte plus its 10xxxxxx
    // continuation bytes. For `x.é = 1`, é has column 3. Two steps go from `x` to `.` and then to
    // é's lead byte, which is not a quote, so the key is unquoted.
    for (auto column = where.begin.column; column > 1 && pos < text_.size(); --column) {
      ++pos;
      while (pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos < text_.size() && text_[pos] != '"' && text_[pos] != '\'';
  }

  // A view only: the checked text must outlive this object, as it does for the temporary built in
  // read_config.
  std::string_view text_;
  std::vector<std::size_t> line_starts_;
};

// ---- schema -----------------------------------------------------------------------------

template <typename T>
using Converted = Result<T>;

std::string describe(const toml::node& node) {
  // Strings are tested first. The last fallback covers the offset and local date-time kinds left
  // after every other check.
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
  // Any integer node fits in int64, so value_exact yields a value here.
  const std::int64_t value = *node.value_exact<std::int64_t>();
  // The range is that of uint32. For example, -1 or 4294967296 gets an "invalid value" error
  // rather than "invalid type".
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
    // The error points at the offending element rather than the array, and still names the
    // top-level key.
    if (!value) return invalid_type(element, "a string in an array of strings", key);
    out.push_back(*value);
  }
  return out;
}

// Stores a converted value into `field`, or yields the conversion's error.
template <typename T, typename Field>
Result<void> store(Converted<T>&& converted, Field& field) {
  // On failure `field` is left untouched.
  if (!converted) return converted.error();
  field = std::move(converted).value();
  return {};
}

// Only `threshold` is accepted inside a language table. Errors name it as `<table>.threshold`, so
// for table `x` the key is `x.threshold`.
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

// Dispatches on the top-level key. Anything not matched here reaches the language-section branch
// at the end.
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
    // The string passes through an optional so that store can be reused. After success *text holds
    // it.
    std::optional<std::string> text;
    if (auto stored = store(to_string(node, key), text); !stored) return stored;
    config.baseline = std::filesystem::path(*text);
    return {};
  }
  auto section = to_section(*node.as_table(), key);  // the key check let only tables through
  if (!section) return section.error();
  // Keys within a table are unique, so each language name is inserted once.
  config.languages.emplace(std::string(key), *section);
  return {};
}

bool is_known(std::string_view key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

// The first top-level key that is neither known nor a table, in byte order.
Result<void> unknown_key(const toml::table& document) {
  // Tables are skipped because any unlisted table is a language section. `thresold = 3` is
  // reported, while `[thresold]` is read as a language.
  for (const auto& [key, node] : sorted(document)) {
    if (is_known(key->str()) || node->is_table()) continue;
    std::string message = "unknown key `" + std::string(key->str()) + "`";
    const std::vector<std::string_view> known(std::begin(kKnownKeys), std::end(kKnownKeys));
    // The hint is added only when suggest returns a candidate.
    if (auto suggestion = suggest(key->str(), known)) {
      message += "; did you mean `" + std::string(*suggestion) + "`?";
    }
    // Unlike errors built by at(), this is a Config error and carries no place.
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
    // Only the description is kept; the place comes from error.source() through at().
    std::string description(error.description());
    // The reader writes "Error while parsing ..."; messages here start in lower case.
    if (!description.empty() && description[0] >= 'A' && description[0] <= 'Z')
      description[0] += 'a' - 'A';
    return at(error.source(), description);
  }
  // Checks run in stages: syntax, unquoted keys, unknown keys, then conversion. When a file has
  // several problems, the one from the earliest stage is reported.
  if (auto checked = BareKeyCheck(text).table(document); !checked) return checked.error();
  if (auto checked = unknown_key(document); !checked) return checked.error();

  Config config;
  // Conversion follows key byte order, so among several ill-typed entries the first by key is
  // reported; `exclude` comes before `name`.
  for (const auto& [key, node] : sorted(document)) {
    if (auto converted = convert_entry(key->str(), *node, config); !converted) {
      return converted.error();
    }
  }
  return config;
}

}  // namespace

Result<Config> config_from_toml(std::string_view text) {
  const StandIns stand_ins(text, toml::impl::is_bare_key_character);
  if (stand_ins.empty()) return read_config(text);
  if (!stand_ins.complete()) {
    return at(toml::source_region{}, "too many distinct characters to read the file safely");
  }
  auto result = read_config(stand_ins.apply(text));
  // Error messages may quote text of the file, such as an unknown key, so they are restored as
  // well as values.
  if (result) {
    stand_ins.restore(*result);
  } else {
    stand_ins.restore(result.error().message);
  }
  return result;
}

}  // namespace marlox
