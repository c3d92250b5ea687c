#pragma once

#include "marlox-core/spec.h"

namespace marlox::go {

// Go's answers to what the language spec table cannot express: receivers name a method's
// container, labelled jumps are penalised, if statements carry initializers, and
// function literals take their names from where they are bound.
class GoHooks final : public Hooks {
 public:
  std::string_view debug_name() const override { return "GoHooks"; }
  HookNames names() const override;

  std::optional<std::string_view> normalize_logical_operator(std::string_view op) const override;
  bool is_penalized_jump(TSNode jump, std::string_view source) const override;
  std::optional<Callee> resolve_callee(TSNode call) const override;
  UnitName unit_name(TSNode unit, std::string_view source) const override;
  UnitScope unit_scope(TSNode unit, std::string_view source,
                       std::optional<std::string_view> container) const override;
  void suppression_anchors(TSNode unit, std::string_view source,
                           FunctionRef<void(TSNode)> visit) const override;
  void if_parts(TSNode node, const CompiledLanguage& compiled,
                FunctionRef<void(const IfPart&)> emit) const override;
};

extern const GoHooks HOOKS;

// The name a function literal takes from the var declaration or keyed element it is
// bound to, possibly through the call it is the only function argument of.
std::optional<std::string> assigned_name(TSNode literal, std::string_view source);

}  // namespace marlox::go
