#pragma once

#include "marlox-core/spec.h"

namespace marlox::ts {

// TypeScript's answers to what the language spec table cannot express: functions without
// a name of their own take it from where they are bound or the call they are passed to,
// object literals and class expressions are named the same way, and only labelled jumps
// are penalised. Shared by TypeScript, TSX, JavaScript and the scripts of Vue components.
class TsHooks final : public Hooks {
 public:
  std::string_view debug_name() const override { return "TsHooks"; }
  HookNames names() const override;

  std::optional<std::string_view> normalize_logical_operator(std::string_view op) const override;
  bool is_penalized_jump(TSNode jump, std::string_view source) const override;
  std::optional<Callee> resolve_callee(TSNode call) const override;
  UnitName unit_name(TSNode unit, std::string_view source) const override;
  UnitScope unit_scope(TSNode unit, std::string_view source,
                       std::optional<std::string_view> container) const override;
  std::optional<std::string> container_name(TSNode container,
                                            std::string_view source) const override;
  void suppression_anchors(TSNode unit, std::string_view source,
                           FunctionRef<void(TSNode)> visit) const override;
  std::optional<TSNode> misbound_logical(TSNode operand) const override;
};

extern const TsHooks HOOKS;

// The name a function, class expression or object literal takes from the declarator,
// property, assignment, class field or default export it is the value of, possibly
// through wrapping expressions and the call it is handed through.
std::optional<std::string> assignment_context_name(TSNode node, std::string_view source);

}  // namespace marlox::ts
