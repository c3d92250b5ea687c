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
#include <optional>
#include <vector>

namespace marlox {

namespace {

constexpr std::string_view kKnownKeys[] = {
    "name",     "domains",  "threshold",       "exclude",
    "toplevel", "baseline", "strict-baseline", "report-unused-markers"};

using Error = std::optional<std::string>;

std::string at(const toml::source_region& where, std::string_view message) {
  std::string text = "TOML parse error";
  if (where.begin.line != 0) {
    text += " at line " + std::to_string(where.begin.line) + ", column " +
            std::to_string(where.begin.column);
  }
  return text + ": " + std::string(message);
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

  Error node(const toml::node& node) const {
    if (const toml::table* table = node.as_table()) return this->table(*table);
    if (const toml::array* array = node.as_array()) {
      for (const toml::node& element : *array) {
        if (auto error = this->node(element)) return error;
      }
    }
    return std::nullopt;
  }

  Error table(const toml::table& table) const {
    for (const auto& [key, value] : table) {
      if (!is_bare_text(key.str()) && is_unquoted(key.source())) {
        return at(key.source(), "invalid unquoted key `" + std::string(key.str()) +
                                    "` (quote it: unquoted keys hold only A-Z, a-z, 0-9, "
                                    "`_` and `-`)");
      }
      if (auto error = node(value)) return error;
    }
    return std::nullopt;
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

// ---- schema -----------------------------------------------------------------------------

// The message of a value that does not fit the schema.
struct Problem {
  std::string message;
};

template <typename T>
using Converted = std::variant<T, Problem>;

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

Problem invalid_type(const toml::node& node, std::string_view expected, std::string_view key) {
  return Problem{at(node.source(), "invalid type: " + describe(node) + ", expected " +
                                       std::string(expected) + " for key `" + std::string(key) +
                                       "`")};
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
    return Problem{at(node.source(), "invalid value: integer `" + std::to_string(value) +
                                         "`, expected " + std::string(expected) + " for key `" +
                                         std::string(key) + "`")};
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
Error store(Converted<T>&& converted, Field& field) {
  if (auto* problem = std::get_if<Problem>(&converted)) return std::move(problem->message);
  field = std::get<T>(std::move(converted));
  return std::nullopt;
}

Converted<LanguageSection> to_section(const toml::table& table, std::string_view name) {
  LanguageSection section;
  for (const auto& [key, node] : sorted(table)) {
    if (key->str() != "threshold") {
      return Problem{at(key->source(),
                        "unknown field `" + std::string(key->str()) + "`, expected `threshold`")};
    }
    if (auto error =
            store(to_threshold(*node, std::string(name) + ".threshold"), section.threshold)) {
      return Problem{*std::move(error)};
    }
  }
  return section;
}

Error convert_entry(std::string_view key, const toml::node& node, Config& config) {
  if (key == "name") return store(to_string(node, key), config.name);
  if (key == "domains") return store(to_strings(node, key), config.domains);
  if (key == "exclude") return store(to_strings(node, key), config.exclude);
  if (key == "threshold") return store(to_threshold(node, key), config.threshold);
  if (key == "toplevel") return store(to_bool(node, key), config.toplevel);
  if (key == "strict-baseline") return store(to_bool(node, key), config.strict_baseline);
  if (key == "report-unused-markers") {
    return store(to_bool(node, key), config.report_unused_markers);
  }
  if (key == "baseline") {
    std::optional<std::string> text;
    if (auto error = store(to_string(node, key), text)) return error;
    config.baseline = std::filesystem::path(*text);
    return std::nullopt;
  }
  auto section = to_section(*node.as_table(), key);  // the key check let only tables through
  if (auto* problem = std::get_if<Problem>(&section)) return std::move(problem->message);
  config.languages.emplace(std::string(key), std::get<LanguageSection>(section));
  return std::nullopt;
}

bool is_known(std::string_view key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

// The first top-level key that is neither known nor a table, in byte order.
Error unknown_key(const toml::table& document) {
  for (const auto& [key, node] : sorted(document)) {
    if (is_known(key->str()) || node->is_table()) continue;
    std::string message = "unknown key `" + std::string(key->str()) + "`";
    const std::vector<std::string_view> known(std::begin(kKnownKeys), std::end(kKnownKeys));
    if (auto suggestion = suggest(key->str(), known)) {
      message += "; did you mean `" + std::string(*suggestion) + "`?";
    }
    return message;
  }
  return std::nullopt;
}

}  // namespace

std::variant<Config, std::string> config_from_toml(std::string_view text) {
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
  if (auto error = BareKeyCheck(text).table(document)) return *error;
  if (auto error = unknown_key(document)) return *error;

  Config config;
  for (const auto& [key, node] : sorted(document)) {
    if (auto error = convert_entry(key->str(), *node, config)) return *error;
  }
  return config;
}

}  // namespace marlox
