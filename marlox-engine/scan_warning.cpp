/*
 * Turns a scan warning into one line of text: a plain string stays as it is, and a located parse
 * warning becomes display:line:column: message.
 */
#include <string>
#include <variant>

#include "marlox-engine/scan.h"

namespace marlox {

std::string warning_text(const ScanWarning& warning) {
  if (const auto* text = std::get_if<std::string>(&warning)) return *text;
  const auto& located = std::get<LocatedParseWarning>(warning);
  return located.display + ":" + std::to_string(located.warning.line) + ":" +
         std::to_string(located.warning.column) + ": " + parse_warning_message(located.warning);
}

}  // namespace marlox
