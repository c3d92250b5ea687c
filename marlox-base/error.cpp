/*
 * Turns an error into the text users read: `placed` adds line and column as the kind shows them,
 * and `text` puts the path in front when one is set.
 */
#include "marlox-base/error.h"

namespace marlox {

namespace {

std::string placed(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Toml: {
      std::string text = "TOML parse error";
      // Without a line no place is shown; a missing column shows as 0.
      if (error.line) {
        text += " at line " + std::to_string(*error.line) + ", column " +
                std::to_string(error.column.value_or(0));
      }
      return text + ": " + error.message;
    }
    case ErrorKind::Json:
      if (!error.line) return error.message;
      return error.message + " at line " + std::to_string(*error.line) + " column " +
             std::to_string(error.column.value_or(0));
    default:
      return error.message;
  }
}

}  // namespace

std::string Error::text() const {
  if (path.empty()) return placed(*this);
  return path + ": " + placed(*this);
}

}  // namespace marlox
