#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marlox-core/spec.h"

namespace marlox::java {

// Java's answers to what the language spec table cannot express: overloads are told apart
// by their parameter types, anonymous classes and enum constants name containers, a
// recursive call must fit the method's parameters, and lambdas take their names from the
// variable, field or call they belong to.
class JavaHooks final : public Hooks {
 public:
  std::string_view debug_name() const override { return "JavaHooks"; }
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
  void if_parts(TSNode node, const CompiledLanguage& compiled,
                FunctionRef<void(const IfPart&)> emit) const override;
  std::optional<TSNode> unit_body(TSNode unit, const CompiledLanguage& compiled) const override;
  bool call_reaches_unit(TSNode call, TSNode unit, std::string_view source) const override;
};

extern const JavaHooks HOOKS;

// The parameter's type as it appears in a reported name (int, String[], Entry,
// String...), or nothing for a node that declares no typed parameter.
std::optional<std::string> parameter_type(TSNode parameter, std::string_view source);

// The type as it appears in a reported name: without type arguments, annotations,
// qualifying scopes or white space.
std::optional<std::string> type_text(TSNode type, std::string_view source);

// The name a lambda or anonymous class takes from the variable, field or assignment it is
// bound to, possibly through the call it is the only function-like argument of.
std::optional<std::string> assigned_name(TSNode node, std::string_view source);

// The name of a lambda or anonymous class passed to a call: the callee, "#" and the
// argument position, such as executor.submit#0 or new Thread#0.
std::optional<std::string> positional_name(TSNode node, std::string_view source);

}  // namespace marlox::java
