#pragma once

#include "marlox-core/spec.h"

namespace marlox::python {

// Python's answers to what the language spec table cannot express: methods reach
// themselves through self, cls or the class path, elif clauses hold a consequence,
// conditional expressions have no fields, lambdas take their names from where they are
// bound or passed, and functions whose body is only `...` are stubs.
class PythonHooks final : public Hooks {
 public:
  std::string_view debug_name() const override { return "PythonHooks"; }
  HookNames names() const override;

  std::optional<std::string_view> normalize_logical_operator(std::string_view op) const override;
  std::optional<Callee> resolve_callee(TSNode call) const override;
  UnitName unit_name(TSNode unit, std::string_view source) const override;
  UnitScope unit_scope(TSNode unit, std::string_view source,
                       std::optional<std::string_view> container) const override;
  std::optional<std::string> container_name(TSNode container,
                                            std::string_view source) const override;
  void suppression_anchors(TSNode unit, std::string_view source,
                           FunctionRef<void(TSNode)> visit) const override;
  void if_parts(TSNode node, const CompiledLanguage& compiled,
                FunctionRef<void(const IfPart&)> emit) const override;
  std::optional<TSNode> unit_body(TSNode unit, const CompiledLanguage& compiled) const override;
  bool is_control_header(TSNode control, TSNode child) const override;
};

extern const PythonHooks HOOKS;

// The name a lambda takes from the assignment it is the value of, possibly through
// parentheses, a keyword argument or the call it is the only lambda argument of.
std::optional<std::string> assigned_name(TSNode lambda, std::string_view source);

}  // namespace marlox::python
