#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-core/function_ref.h"
#include "marlox-core/language.h"

namespace marlox {

class Hooks;
struct CompiledLanguage;

using NameList = std::span<const std::string_view>;

// A language's static, declarative table of node kinds and field names. One constant
// per language; compiled against the linked grammar on first use.
struct LanguageSpec {
  std::string_view name;  // the language id, such as "go"
  NameList units;
  NameList containers;
  NameList nesting;
  NameList ifs;
  NameList else_ifs;
  NameList elses;
  NameList controls;
  NameList jumps;
  NameList gotos;
  NameList logicals;
  NameList grouping;
  NameList calls;
  NameList trivia;
  NameList decorations;
  NameList preamble;
  std::string_view name_field;
  std::string_view body_field;
  std::string_view condition_field;
  std::string_view consequence_field;
  std::string_view alternative_field;
  std::string_view left_field;
  std::string_view right_field;
  std::string_view operator_field;
  NameList header_fields;
  std::optional<std::string_view> else_body_field;
  const Hooks& hooks;
  NameList optional_kinds;
};

// A spec resolved against a grammar: classifying a node is one array read.
struct CompiledLanguage {
  const LanguageSpec* spec = nullptr;
  std::vector<KindInfo> kinds;  // one entry per grammar symbol id
  std::vector<bool> header;     // indexed by field id, 0..field count inclusive
  const TSLanguage* language = nullptr;
  TSFieldId name_field = 0;
  TSFieldId body_field = 0;
  TSFieldId condition_field = 0;
  TSFieldId consequence_field = 0;
  TSFieldId alternative_field = 0;
  TSFieldId else_body_field = 0;
  TSFieldId left_field = 0;
  TSFieldId right_field = 0;
  TSFieldId operator_field = 0;

  CompiledLanguage() = default;
  CompiledLanguage(const CompiledLanguage&) = delete;
  CompiledLanguage& operator=(const CompiledLanguage&) = delete;
  CompiledLanguage(CompiledLanguage&& other) noexcept;
  CompiledLanguage& operator=(CompiledLanguage&& other) noexcept;
  ~CompiledLanguage();  // releases `language`

  // (Other, no flags) for symbols outside the table, such as the error symbol.
  KindInfo kind(TSSymbol symbol) const {
    return symbol < kinds.size() ? kinds[symbol] : KindInfo{};
  }
  KindInfo kind(TSNode node) const { return kind(ts_node_symbol(node)); }
  bool in_table(TSNode node) const { return ts_node_symbol(node) < kinds.size(); }
  bool is_header_field(TSFieldId id) const {
    return id != 0 && id < header.size() && header[id];
  }
};

// Resolves `spec` against `language`, whose ownership passes to the call. On failure
// the language has been released and every problem is listed.
std::variant<CompiledLanguage, SpecErrors> compile(const LanguageSpec& spec,
                                                   const TSLanguage* language);

// ---- Records exchanged through the hooks ----

struct Callee {
  std::optional<TSNode> receiver;  // the expression before the dot, if any
  TSNode name;                     // the called name
};

enum class NameOrigin : std::uint8_t {
  Declared = 0,
  Assigned = 1,
  Positional = 2,
  Anonymous = 3,
  Toplevel = 4,
};

struct UnitName {
  std::string name;  // base name; recursion checks compare call names with it
  std::optional<std::string> qualifier;
  NameOrigin origin = NameOrigin::Anonymous;
};

struct UnitScope {
  std::vector<std::string> receivers;
  std::optional<std::string> owner;
  bool bare_calls = false;
};

struct IfPart {
  enum class Kind : std::uint8_t { Condition, Consequence, ElseIf, Else, Plain };
  Kind kind;
  std::optional<TSNode> node;  // absent only for an Else without body
};

// Code regions of a host document (Vue), each parsed and scored separately.
struct Extraction {
  std::vector<TSRange> regions;
  std::optional<std::string> warning;
  const CompiledLanguage* compiled = nullptr;
};

// The decisions a spec table cannot express. One stateless instance per language.
// Hooks never fail: odd input gives the "nothing" answer.
class Hooks {
 public:
  virtual ~Hooks() = default;

  virtual std::string_view debug_name() const = 0;

  virtual std::optional<std::string_view> normalize_logical_operator(
      std::string_view op) const = 0;
  virtual bool is_penalized_jump(TSNode jump, std::string_view source) const;
  virtual std::optional<Callee> resolve_callee(TSNode call) const = 0;
  virtual UnitName unit_name(TSNode unit, std::string_view source) const = 0;
  virtual UnitScope unit_scope(TSNode unit, std::string_view source,
                               std::optional<std::string_view> container) const = 0;
  virtual std::optional<std::string> container_name(TSNode container,
                                                    std::string_view source) const;
  virtual void suppression_anchors(TSNode unit, std::string_view source,
                                   FunctionRef<void(TSNode)> visit) const = 0;
  virtual void if_parts(TSNode node, const CompiledLanguage& compiled,
                        FunctionRef<void(const IfPart&)> emit) const;
  virtual std::optional<TSNode> unit_body(TSNode unit, const CompiledLanguage& compiled) const;
  virtual bool call_reaches_unit(TSNode call, TSNode unit, std::string_view source) const;
  virtual bool is_control_header(TSNode control, TSNode child) const;
};

}  // namespace marlox
