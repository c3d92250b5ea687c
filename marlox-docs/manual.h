#pragma once

#include <string>
#include <string_view>

#include "marlox-docs/option_table.h"

namespace marlox {

// What the manual page says besides the options.
struct ManualInfo {
  std::string version;    // "0.5.0"
  std::string date;       // "2026-12-13"
  std::string languages;  // "Go, Java, PHP, Python, TypeScript, TSX, JavaScript and Vue"
};

// The text to print in roff: backslashes, leading dots and quotes escaped, dashes made
// minus signs, and `quoted` words set in bold.
std::string roff_text(std::string_view text);

// The manual page marlox-lint(1) in man(7) roff.
std::string manual_page(const CommandTable& table, const ManualInfo& info);

}  // namespace marlox
