#pragma once

#include <string>

#include "marlox-docs/option_table.h"

namespace marlox {

// Completion scripts for the command: each completes option names, the listed values of
// an option (`--format j` gives `json`) and file names where a value is a path.
std::string bash_completion(const CommandTable& table);
std::string zsh_completion(const CommandTable& table);
std::string fish_completion(const CommandTable& table);

}  // namespace marlox
