#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace marlox {

// One option of a command line as its documentation and completions need it.
struct OptionEntry {
  std::vector<std::string> long_names;   // without the leading "--"
  std::vector<std::string> short_names;  // without the leading "-"
  std::string value_name;                // empty for a flag
  std::vector<std::string> values;       // the only values it accepts, when it lists them
  std::string default_value;
  std::string description;
  bool positional = false;
  bool repeatable = false;  // may be given more than once, each time with a value
  bool ends_run = false;    // help and version: nothing else is read
};

// Which kind of word completes an option's value.
enum class ValueKind { none, listed, path, free };

struct CommandTable {
  std::string name;
  std::string description;
  std::vector<OptionEntry> options;  // in the order they were defined
};

// The options of `app`, in definition order.
CommandTable option_table(const CLI::App& app);

// A value names a path when its value name says PATH (PATH, PATHS, ...).
ValueKind value_kind(const OptionEntry& option);

}  // namespace marlox
