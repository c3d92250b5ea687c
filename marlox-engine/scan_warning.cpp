#include <string>
#include <variant>

#include "marlox-engine/scan.h"

namespace marlox {

std::string parse_warning_message(const ParseWarning& warning) {
  const char* where = warning.script_region ? "in the script block" : "in the file";
  return "the parser could not read the code here (" + std::to_string(warning.places) +
         " place(s) " + where +
         "); units from here on may be missing or scored with their neighbours";
}

std::string warning_text(const ScanWarning& warning) {
  if (const auto* text = std::get_if<std::string>(&warning)) return *text;
  const auto& located = std::get<LocatedParseWarning>(warning);
  return located.display + ":" + std::to_string(located.warning.line) + ":" +
         std::to_string(located.warning.column) + ": " + parse_warning_message(located.warning);
}

}  // namespace marlox
