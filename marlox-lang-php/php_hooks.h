#pragma once

#include "marlox-core/spec.h"

namespace marlox::php {

// PHP's answers to what the language spec table cannot express: `$this`, `self` and
// `static` are a method's receivers, the logical operators have keyword forms and `xor`,
// break and continue count when they leave two or more levels, and closures take their
// names from assignments, array keys and call positions.
class PhpHooks final : public Hooks {
 public:
  std::string_view debug_name() const override { return "PhpHooks"; }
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
};

extern const PhpHooks HOOKS;

// The name a closure or arrow function takes from the assignment or array element it is
// the value of, possibly through the call it is the only function-like argument of.
std::optional<std::string> assignment_context_name(TSNode unit, std::string_view source);

}  // namespace marlox::php
