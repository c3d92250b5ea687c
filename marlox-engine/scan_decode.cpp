/*
 * Checks a file's bytes as UTF-8; when they are invalid, records one warning naming the file and
 * returns a lossy copy.
 */
#include "marlox-base/utf8.h"
#include "marlox-engine/scan.h"

namespace marlox {

std::optional<std::string> decode(std::string_view bytes, std::string_view display,
                                  std::vector<std::string>& warnings) {
  if (is_valid_utf8(bytes)) return std::nullopt;
  std::string warning(display);
  warning += ": not valid UTF-8, undecodable bytes were replaced";
  warnings.push_back(std::move(warning));
  return lossy_utf8(bytes);
}

}  // namespace marlox
