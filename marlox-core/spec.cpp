/*
 * Resolves a language's declarative spec against a tree-sitter grammar. A `Compiler` looks up
 * every kind and field name, records missing names and conflicting roles, and fills tables indexed
 * by symbol or field id. `compile` then either returns a `CompiledLanguage` that owns the grammar,
 * or releases the grammar and returns the sorted errors. The move operations of `CompiledLanguage`
 * pass the grammar pointer along so that one object deletes it.
 */
#include "marlox-core/spec.h"

#include <algorithm>
#include <utility>

namespace marlox {
namespace {

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

bool contains(NameList names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Resolves kind and field names of one spec against one grammar, gathering every miss.
class Compiler {
 public:
  // `kinds_` holds one default `KindInfo` per grammar symbol, so a symbol id returned by
  // `find_kind` indexes it directly.
  Compiler(const LanguageSpec& spec, const TSLanguage* language)
      : spec_(spec),
        language_(language),
        symbol_count_(ts_language_symbol_count(language)),
        kinds_(symbol_count_) {}

  void assign_roles() {
    const std::pair<NameList, Role> role_lists[] = {
        {spec_.ifs, Role::If},           {spec_.else_ifs, Role::ElseIf},
        {spec_.elses, Role::Else},       {spec_.controls, Role::Control},
        {spec_.jumps, Role::Jump},       {spec_.gotos, Role::Goto},
        {spec_.logicals, Role::Logical}, {spec_.calls, Role::Call},
        {spec_.trivia, Role::Trivia},
    };
    for (const auto& [names, role] : role_lists) {
      for (std::string_view name : names) {
        const std::optional<TSSymbol> symbol = find_kind(name);
        if (!symbol) continue;
        KindInfo& entry = kinds_[*symbol];
        // `Role::Other` marks a symbol no list has claimed yet. Naming a kind twice in the same
        // list is no conflict.
        if (entry.role != Role::Other && entry.role != role) {
          errors_.conflicts.push_back({std::string(name), entry.role, role});
        }
        entry.role = role;  // the last claim wins; compilation fails anyway
      }
    }
  }

  void assign_flags() {
    const std::pair<NameList, KindFlag> flag_lists[] = {
        {spec_.units, kUnit},        {spec_.containers, kContainer},
        {spec_.nesting, kNesting},   {spec_.decorations, kDecoration},
        {spec_.grouping, kGrouping}, {spec_.preamble, kPreamble},
    };
    for (const auto& [names, flag] : flag_lists) {
      for (std::string_view name : names) {
        if (const std::optional<TSSymbol> symbol = find_kind(name)) {
          // Flags are OR-ed together, so one kind may sit in several flag lists and also carry a
          // role.
          kinds_[*symbol].flags |= flag;
        }
      }
    }
  }

  std::vector<bool> header_fields() {
    // Field ids start at 1 and 0 means "no field", hence the extra slot.
    std::vector<bool> header(ts_language_field_count(language_) + 1, false);
    for (std::string_view name : spec_.header_fields) {
      const TSFieldId id = find_field(name);
      if (id != 0) header[id] = true;
    }
    return header;
  }

  TSFieldId find_field(std::string_view name) {
    const TSFieldId id =
        ts_language_field_id_for_name(language_, name.data(), static_cast<uint32_t>(name.size()));
    // The same missing name can be reported from several lookups; `errors()` removes the
    // duplicates.
    if (id == 0) errors_.missing_fields.emplace_back(name);
    return id;
  }

  // Ids of the hooks' kinds, then of their tokens; an optional kind the grammar lacks is 0,
  // which no node has.
  std::vector<TSSymbol> hook_kinds(const HookNames& names) {
    std::vector<TSSymbol> ids;
    ids.reserve(names.kinds.size() + names.tokens.size());
    for (std::string_view name : names.kinds) ids.push_back(find_kind(name).value_or(0));
    // Tokens are looked up among anonymous symbols. Their ids follow those of the kinds, which
    // matches `DeclaredKind::token`'s index of `kinds.size()` plus the token's position.
    for (std::string_view name : names.tokens) ids.push_back(find_kind(name, false).value_or(0));
    return ids;
  }

  std::vector<TSFieldId> hook_fields(const HookNames& names) {
    std::vector<TSFieldId> ids;
    ids.reserve(names.fields.size());
    for (std::string_view name : names.fields) ids.push_back(find_field(name));
    return ids;
  }

  std::vector<TSSymbol> gap_kinds() {
    std::vector<TSSymbol> ids;
    ids.reserve(spec_.gaps.size());
    // One id per gap, in the order of `spec_.gaps`, so gap i's kind is `gap_kinds[i]`.
    for (const RepairGap& gap : spec_.gaps) ids.push_back(find_kind(gap.kind).value_or(0));
    return ids;
  }

  std::vector<IncrementKind> control_increments() {
    // Every symbol starts as `Control`, and only kinds listed in `explained_controls` are
    // overridden.
    std::vector<IncrementKind> increments(symbol_count_, IncrementKind::Control);
    for (const ExplainedControl& control : spec_.explained_controls) {
      if (const std::optional<TSSymbol> symbol = find_kind(control.kind)) {
        increments[*symbol] = control.increment;
      }
    }
    return increments;
  }

  std::vector<KindInfo> take_kinds() { return std::move(kinds_); }

  SpecErrors& errors() {
    // Only missing names are sorted and deduplicated; conflicts stay in the order they were found.
    sort_unique(errors_.missing_kinds);
    sort_unique(errors_.missing_fields);
    return errors_;
  }

  bool failed() const {
    return !errors_.missing_kinds.empty() || !errors_.missing_fields.empty() ||
           !errors_.conflicts.empty();
  }

 private:
  // Named kinds unless asked otherwise: an anonymous token can never be given a role.
  std::optional<TSSymbol> find_kind(std::string_view name, bool named = true) {
    const TSSymbol symbol = ts_language_symbol_for_name(language_, name.data(),
                                                        static_cast<uint32_t>(name.size()), named);
    // An unknown name gives symbol 0, which is rejected together with any id beyond the table.
    // Optional kinds still return nothing but are not reported.
    if (symbol != 0 && symbol < symbol_count_) return symbol;
    if (!contains(spec_.optional_kinds, name)) errors_.missing_kinds.emplace_back(name);
    return std::nullopt;
  }

  const LanguageSpec& spec_;
  const TSLanguage* language_;
  std::uint32_t symbol_count_;
  std::vector<KindInfo> kinds_;
  SpecErrors errors_;
};

}  // namespace

// The members start out at their defaults, so `language` is null and the assignment deletes
// nothing before taking `other`'s grammar.
CompiledLanguage::CompiledLanguage(CompiledLanguage&& other) noexcept {
  *this = std::move(other);
}

CompiledLanguage& CompiledLanguage::operator=(CompiledLanguage&& other) noexcept {
  if (this == &other) return *this;
  // The grammar already held is released before being replaced.
  if (language != nullptr) ts_language_delete(language);
  spec = other.spec;
  kinds = std::move(other.kinds);
  header = std::move(other.header);
  // `other` is left with a null grammar, so its destructor does not delete the one taken here.
  language = std::exchange(other.language, nullptr);
  name_field = other.name_field;
  body_field = other.body_field;
  condition_field = other.condition_field;
  consequence_field = other.consequence_field;
  alternative_field = other.alternative_field;
  else_body_field = other.else_body_field;
  left_field = other.left_field;
  right_field = other.right_field;
  operator_field = other.operator_field;
  hook_kinds = std::move(other.hook_kinds);
  hook_fields = std::move(other.hook_fields);
  gap_kinds = std::move(other.gap_kinds);
  control_increments = std::move(other.control_increments);
  return *this;
}

std::optional<TSNode> CompiledLanguage::child(TSNode node, HookField field) const {
  const TSFieldId field_id = id(field);
  // A field id of 0 matches no child, so it answers "nothing" without a lookup.
  if (field_id == 0 || ts_node_is_null(node)) return std::nullopt;
  const TSNode found = ts_node_child_by_field_id(node, field_id);
  if (ts_node_is_null(found)) return std::nullopt;
  return found;
}

bool CompiledLanguage::is_child(TSNode parent, HookField field, TSNode child) const {
  const std::optional<TSNode> found = this->child(parent, field);
  // Nodes are compared by tree-sitter node id, not by kind or position.
  return found && found->id == child.id;
}

CompiledLanguage::~CompiledLanguage() {
  if (language != nullptr) ts_language_delete(language);
}

std::variant<CompiledLanguage, SpecErrors> compile(const LanguageSpec& spec,
                                                   const TSLanguage* language) {
  // Every lookup below runs even after a miss, so a single failed compile lists all problems.
  Compiler compiler(spec, language);
  compiler.assign_roles();
  compiler.assign_flags();

  CompiledLanguage compiled;
  compiled.spec = &spec;
  compiled.header = compiler.header_fields();
  compiled.name_field = compiler.find_field(spec.name_field);
  compiled.body_field = compiler.find_field(spec.body_field);
  compiled.condition_field = compiler.find_field(spec.condition_field);
  compiled.consequence_field = compiler.find_field(spec.consequence_field);
  compiled.alternative_field = compiler.find_field(spec.alternative_field);
  if (spec.else_body_field) compiled.else_body_field = compiler.find_field(*spec.else_body_field);
  compiled.left_field = compiler.find_field(spec.left_field);
  compiled.right_field = compiler.find_field(spec.right_field);
  compiled.operator_field = compiler.find_field(spec.operator_field);
  const HookNames hook_names = spec.hooks.names();
  compiled.hook_kinds = compiler.hook_kinds(hook_names);
  compiled.hook_fields = compiler.hook_fields(hook_names);
  compiled.gap_kinds = compiler.gap_kinds();
  compiled.control_increments = compiler.control_increments();

  if (compiler.failed()) {
    // The grammar's ownership passed to this call, so it is released on failure.
    // `compiled.language` is still null at this point, so the local's destructor does not delete
    // it a second time.
    ts_language_delete(language);
    return std::move(compiler.errors());
  }
  compiled.kinds = compiler.take_kinds();
  // The grammar is attached only on success, as the last step.
  compiled.language = language;
  return compiled;
}

}  // namespace marlox
