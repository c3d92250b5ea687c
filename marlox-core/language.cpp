#include "marlox-core/language.h"

#include <cstdio>

namespace marlox {
namespace {

// Appends `text` in double quotes, escaping quotes, backslashes and control characters
// with backslashes, the way a debug rendering of a string does.
void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\0':
        out.append("\\0");
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(byte));
          out.append(escaped);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_list(std::string& out, const std::vector<std::string>& items) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(", ");
    append_quoted(out, items[i]);
  }
  out.push_back(']');
}

}  // namespace

std::string_view role_name(Role role) {
  switch (role) {
    case Role::Other:
      return "Other";
    case Role::If:
      return "If";
    case Role::ElseIf:
      return "ElseIf";
    case Role::Else:
      return "Else";
    case Role::Control:
      return "Control";
    case Role::Jump:
      return "Jump";
    case Role::Goto:
      return "Goto";
    case Role::Logical:
      return "Logical";
    case Role::Call:
      return "Call";
    case Role::Trivia:
      return "Trivia";
  }
  return "Other";
}

std::string SpecErrors::to_string() const {
  std::string out;
  if (!missing_kinds.empty()) {
    out.append("node kinds absent from the grammar: ");
    append_list(out, missing_kinds);
    out.append(". ");
  }
  if (!missing_fields.empty()) {
    out.append("field names absent from the grammar: ");
    append_list(out, missing_fields);
    out.append(". ");
  }
  for (const SpecConflict& conflict : conflicts) {
    out.append("kind ").append(conflict.kind).append(" claimed by both ");
    out.append(role_name(conflict.earlier)).append(" and ").append(role_name(conflict.later));
    out.append(". ");
  }
  return out;
}

}  // namespace marlox
