#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "marlox-base/function_ref.h"
#include "marlox-core/explain.h"
#include "marlox-core/language.h"

namespace marlox {

class Hooks;
struct CompiledLanguage;

using NameList = std::span<const std::string_view>;

// The node kinds, anonymous tokens and field names a language's hooks compare nodes with,
// declared beside the hooks. They are resolved with the language table, so a grammar that renames
// one stops the program as a mismatched spec table does, and the hooks compare ids, not names.
struct HookNames {
  NameList kinds;   // named node kinds
  NameList tokens;  // anonymous tokens, such as a keyword
  NameList fields;
};

// A declared kind or token of a hooks table, by its position (tokens follow the kinds).
struct HookKind {
  std::uint16_t index;
};

// A declared field name of a hooks table, by its position.
struct HookField {
  std::uint16_t index;
};

// Position of `name` in `names`. Evaluated by the compiler, so a hook that asks about a name
// its table does not declare does not build.
consteval std::uint16_t declared_index(NameList names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::uint16_t>(i);
  }
  throw "the name is not declared in the hooks table";
}

// Which tokens of its node a repair gap blanks.
enum class GapPlace : std::uint8_t {
  // The leading `words` of each item of a bracketed list: the items start after the node's
  // first token and after each of its "," tokens. A run of such words is blanked whole when
  // a name (a word outside `words` and `not_names`) follows it; else all but its last word,
  // which is then the item's own name.
  ItemModifiers,
  // The one word of `words` right after the node's first token, when `next` follows it.
  SecondWord,
  // The whole node, when `next` follows it and the node itself reads cleanly.
  WholeNode,
};

// Valid syntax that the generated parse tables lack, at a place the tree proves: tokens that
// carry no control flow, so that blanking them with spaces leaves code the grammar reads
// with the same units and scores (and every line, column and byte offset in place).
struct RepairGap {
  std::string_view kind;  // the node kind whose tokens are blanked
  GapPlace place;
  NameList words = {};
  NameList not_names = {};
  std::string_view next = {};  // what must follow, after spaces (SecondWord, WholeNode)
  // A text that a file must contain for this gap to be looked for in a tree without
  // errors: the grammar misreads it without an error. Empty: only trees with errors.
  std::string_view silent_hint = {};
};

// What a language tells about moving a block of statements into a function of its own:
// where statements stand, and which constructs reach outside the block they are in.
struct ExtractionSpec {
  NameList blocks;     // kinds whose named children (unfielded or under the body field) are
                       // statements in a row
  NameList functions;  // where a return, a yield or a deferred call leads
  NameList loops;      // what a continue (and a break) without label leaves
  NameList switches;   // what a break without label leaves besides loops
  NameList returns;    // leave their function: kept only when the block ends the unit
  NameList exits;      // bound to their function however placed (yield, defer)
  NameList breaks;
  NameList continues;
  NameList labelled;      // statements that carry a label for a jump
  NameList labels;        // the kinds of label names, on labelled statements and jumps
  NameList levels;        // a count of levels that a break or continue leaves (PHP)
  NameList switch_exits;  // leave the nearest switch however placed (a switch expression's yield)
  NameList heads;         // named children of a row that are no statements (case labels)
  // The word a reader knows a statement kind by ("if", "loop", "switch", "try", ...).
  std::span<const std::pair<std::string_view, std::string_view>> words;
};

// What an explanation calls the increment of one control kind: a loop, a switch, a catch or
// a ternary.
struct ExplainedControl {
  std::string_view kind;
  IncrementKind increment;
};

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
  std::span<const RepairGap> gaps = {};        // read by `parse_repaired` (marlox-core/repair.h)
  const ExtractionSpec* extraction = nullptr;  // none: no extraction is suggested
  // How explanations name the increments of the kinds in `controls`; one left out is a
  // "control".
  std::span<const ExplainedControl> explained_controls = {};
};

// The part an extraction table gives a node kind, as bits of `CompiledLanguage::extract`.
enum ExtractKind : std::uint16_t {
  kExtractFunction = 1,
  kExtractLoop = 2,
  kExtractSwitch = 4,
  kExtractReturn = 8,
  kExtractExit = 16,
  kExtractBreak = 32,
  kExtractContinue = 64,
  kExtractLabelled = 128,
  kExtractLabel = 256,
  kExtractLevel = 512,
  kExtractSwitchExit = 1024,
  kExtractHead = 2048,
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
  std::vector<TSSymbol> hook_kinds;    // the hooks' kinds, then tokens, in declared order
  std::vector<TSFieldId> hook_fields;  // the hooks' fields in declared order
  std::vector<TSSymbol> gap_kinds;     // the kind of each of `spec->gaps`
  std::vector<IncrementKind> control_increments;  // by symbol id, from `explained_controls`
  std::vector<std::uint16_t> extract;   // `ExtractKind` bits per symbol; empty without a table
  std::vector<std::string_view> words;  // per symbol: its word from the extraction table

  // The `ExtractKind` bits of a node's kind.
  std::uint16_t extract_kind(TSNode node) const {
    const TSSymbol symbol = ts_node_symbol(node);
    return symbol < extract.size() ? extract[symbol] : 0;
  }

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
  bool is_header_field(TSFieldId id) const { return id != 0 && id < header.size() && header[id]; }
  // What explanations call the increment of a Control node: `Control` where the language's
  // `explained_controls` is silent.
  IncrementKind control_increment(TSNode node) const {
    const TSSymbol symbol = ts_node_symbol(node);
    return symbol < control_increments.size() ? control_increments[symbol] : IncrementKind::Control;
  }

  // Whether `node` is of the declared kind or token; false for a null node.
  bool is(TSNode node, HookKind kind) const {
    return !ts_node_is_null(node) && ts_node_symbol(node) == hook_kinds[kind.index];
  }
  TSFieldId id(HookField field) const { return hook_fields[field.index]; }
  // The child under the declared field, or nothing (also for a null node).
  std::optional<TSNode> child(TSNode node, HookField field) const;
  // Whether `child` stands under the declared field of `parent`.
  bool is_child(TSNode parent, HookField field, TSNode child) const;
};

// A kind or token that the hooks table `Names` declares, for hooks that compare nodes with
// the ids `Ids` gives for a node's grammar. It is made from a name while the program is
// built, so a name the table does not declare does not build.
template <const HookNames& Names, const CompiledLanguage& (*Ids)(TSNode)>
class DeclaredKind {
 public:
  consteval explicit DeclaredKind(std::string_view name)
      : kind_{declared_index(Names.kinds, name)} {}
  static consteval DeclaredKind token(std::string_view name) {
    return DeclaredKind(HookKind{
        static_cast<std::uint16_t>(Names.kinds.size() + declared_index(Names.tokens, name))});
  }
  HookKind kind() const { return kind_; }

 private:
  consteval explicit DeclaredKind(HookKind kind) : kind_(kind) {}
  HookKind kind_;
};

// A field name that the hooks table `Names` declares; see DeclaredKind.
template <const HookNames& Names, const CompiledLanguage& (*Ids)(TSNode)>
class DeclaredField {
 public:
  consteval explicit DeclaredField(std::string_view name)
      : field_{declared_index(Names.fields, name)} {}
  HookField field() const { return field_; }

 private:
  HookField field_;
};

// The ids of a language with one grammar, whatever the node.
template <const CompiledLanguage& (*Compiled)()>
const CompiledLanguage& one_grammar(TSNode) {
  return Compiled();
}

// Whether `node` is of the declared kind; false for a null node.
template <const HookNames& N, const CompiledLanguage& (*Ids)(TSNode)>
bool is(TSNode node, DeclaredKind<N, Ids> wanted) {
  return Ids(node).is(node, wanted.kind());
}

template <const HookNames& N, const CompiledLanguage& (*Ids)(TSNode)>
bool is_any(TSNode node, std::initializer_list<DeclaredKind<N, Ids>> wanted) {
  const CompiledLanguage& ids = Ids(node);
  for (const DeclaredKind<N, Ids> kind : wanted) {
    if (ids.is(node, kind.kind())) return true;
  }
  return false;
}

// The child under the declared field, or nothing (also for a null node).
template <const HookNames& N, const CompiledLanguage& (*Ids)(TSNode)>
std::optional<TSNode> child(TSNode node, DeclaredField<N, Ids> under) {
  return Ids(node).child(node, under.field());
}

// Whether `node` stands under the declared field of `parent`.
template <const HookNames& N, const CompiledLanguage& (*Ids)(TSNode)>
bool is_child(TSNode parent, DeclaredField<N, Ids> under, TSNode node) {
  return Ids(parent).is_child(parent, under.field(), node);
}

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
  // The kinds, tokens and fields the hooks ask about; resolved when the language is compiled.
  virtual HookNames names() const;

  virtual std::optional<std::string_view> normalize_logical_operator(std::string_view op) const = 0;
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
  // The boolean expression that the grammar wrongly binds inside `operand`'s postfix chain:
  // a postfix operator that binds tighter than any binary one, read over the whole binary
  // expression before it (`a && b!.c` read as `(a && b)!.c`). Its operators belong to the
  // sequence around `operand`, the chain to its last operand. Nothing by default.
  virtual std::optional<TSNode> misbound_logical(TSNode operand) const;
};

}  // namespace marlox
