/*
 * Turns roles and spec errors into readable text for messages. `SpecErrors::to_string` writes up
 * to three kinds of sentence: the missing kinds, then the missing fields, then one sentence per
 * conflict. Lists go through `append_list` as bracketed, quoted items.
 */
#include "marlox-core/language.h"

#include "marlox-base/utf8.h"

namespace marlox {
namespace {

// Writes "[a, b]" with each item through `debug_quoted`; an empty list gives "[]".
void append_list(std::string& out, const std::vector<std::string>& items) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(debug_quoted(items[i]));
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
  // Reached only for a value outside the enumerators, which is shown as "Other".
  return "Other";
}

// Empty when there are no errors. A conflict over kind `x` between If and Else reads "kind x
// claimed by both If and Else. ", with the kind unquoted, unlike the list items.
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
