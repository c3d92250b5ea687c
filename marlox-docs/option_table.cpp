/*
 * Turns a CLI11 app's options into the command table the manual page and completion scripts are
 * written from, one entry per option in the app's order. Value names and accepted values are read
 * out of CLI11's type name; value_kind then sorts each entry's value as none, listed, path or
 * free.
 */
#include "marlox-docs/option_table.h"

#include <CLI/CLI.hpp>

namespace marlox {
namespace {

// CLI11 joins a value name and the descriptions of its validators with ":"; a list of
// accepted values is described as "{a,b,c}".
void read_type_name(const std::string& type_name, OptionEntry& entry) {
  // "FORMAT:{text,json,sarif}" gives value name FORMAT and values text, json and sarif; without a
  // colon, or with a rest not in braces, only the value name is kept.
  auto colon = type_name.find(':');
  entry.value_name = type_name.substr(0, colon);
  if (colon == std::string::npos) return;
  std::string rest = type_name.substr(colon + 1);
  if (rest.size() < 2 || rest.front() != '{' || rest.back() != '}') return;
  std::string inner = rest.substr(1, rest.size() - 2);
  std::size_t start = 0;
  for (;;) {
    auto comma = inner.find(',', start);
    entry.values.push_back(inner.substr(start, comma - start));
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

OptionEntry entry_of(const CLI::Option& option, const CLI::App& app) {
  OptionEntry entry;
  for (const std::string& name : option.get_lnames()) entry.long_names.push_back(name);
  for (const std::string& name : option.get_snames()) entry.short_names.push_back(name);
  entry.positional = !option.nonpositional();
  entry.description = option.get_description();
  entry.default_value = option.get_default_str();
  entry.ends_run = &option == app.get_help_ptr() || &option == app.get_version_ptr();
  // Flags expect no items and keep an empty value name, which value_kind reads as none.
  if (option.get_items_expected_max() > 0) {
    read_type_name(option.get_type_name(), entry);
    if (entry.value_name.empty() && entry.positional) entry.value_name = option.get_name();
    entry.repeatable = option.get_items_expected_max() > 1;
  }
  return entry;
}

}  // namespace

CommandTable option_table(const CLI::App& app) {
  CommandTable table;
  table.name = app.get_name();
  table.description = app.get_description();
  for (const CLI::Option* option : app.get_options()) {
    table.options.push_back(entry_of(*option, app));
  }
  return table;
}

// Listed values are checked before the name, so a listed option is never a path; an unlisted PATHS
// counts as a path because it contains PATH.
ValueKind value_kind(const OptionEntry& option) {
  if (option.value_name.empty()) return ValueKind::none;
  if (!option.values.empty()) return ValueKind::listed;
  if (option.value_name.find("PATH") != std::string::npos) return ValueKind::path;
  return ValueKind::free;
}

}  // namespace marlox
