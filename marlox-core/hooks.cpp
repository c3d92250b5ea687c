// The operations a language inherits unless its hooks say otherwise.
#include "marlox-core/spec.h"
#include "marlox-core/walk.h"

namespace marlox {

HookNames Hooks::names() const {
  return {};
}

bool Hooks::is_penalized_jump(TSNode, std::string_view) const {
  return false;
}

std::optional<std::string> Hooks::container_name(TSNode, std::string_view) const {
  return std::nullopt;
}

// Splits an if into its parts through the grammar fields recorded in the compiled language.
void Hooks::if_parts(TSNode node, const CompiledLanguage& compiled,
                     FunctionRef<void(const IfPart&)> emit) const {
  if_parts_by_fields(node, compiled, emit);
}

// A body field id of 0 means the language names no body field; a unit lacking that child also has
// no body.
std::optional<TSNode> Hooks::unit_body(TSNode unit, const CompiledLanguage& compiled) const {
  if (compiled.body_field == 0) return std::nullopt;
  const TSNode body = ts_node_child_by_field_id(unit, compiled.body_field);
  if (ts_node_is_null(body)) return std::nullopt;
  return body;
}

// Answers true for every call and unit, so by default no call is ruled out by this check.
bool Hooks::call_reaches_unit(TSNode, TSNode, std::string_view) const {
  return true;
}

bool Hooks::is_control_header(TSNode, TSNode) const {
  return false;
}

// By default no logical node is reported as bound to the wrong operand.
std::optional<TSNode> Hooks::misbound_logical(TSNode) const {
  return std::nullopt;
}

}  // namespace marlox
