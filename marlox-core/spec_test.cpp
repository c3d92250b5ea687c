#include "marlox-core/spec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

#include "marlox-core/descriptor.h"
#include "marlox-core/minimal_hooks_testing.h"
#include "marlox-lang-go/go.h"
#include "marlox-lang-go/go_testing.h"

extern "C" const TSLanguage* tree_sitter_go(void);

namespace marlox {
namespace {

using testing::minimal_spec;

std::string errors_of(const LanguageSpec& spec) {
  auto result = compile(spec, tree_sitter_go());
  const SpecErrors* errors = std::get_if<SpecErrors>(&result);
  return errors == nullptr ? "compiled" : errors->to_string();
}

TSSymbol symbol(const char* kind) {
  return ts_language_symbol_for_name(tree_sitter_go(), kind,
                                     static_cast<std::uint32_t>(std::strlen(kind)), true);
}

TEST(Compile, GoSpecBuildsTablesBySymbolAndField) {
  const CompiledLanguage& compiled = go::GO.compiled();
  EXPECT_EQ(compiled.spec, &go::SPEC);
  EXPECT_EQ(compiled.kinds.size(), ts_language_symbol_count(tree_sitter_go()));
  EXPECT_EQ(compiled.header.size(), ts_language_field_count(tree_sitter_go()) + 1u);

  EXPECT_EQ(compiled.kind(symbol("if_statement")).role, Role::If);
  const KindInfo literal = compiled.kind(symbol("func_literal"));
  EXPECT_EQ(literal.role, Role::Other);
  EXPECT_EQ(literal.flags, kUnit | kNesting);
  EXPECT_EQ(compiled.kind(symbol("package_clause")).flags, kPreamble);
  EXPECT_EQ(compiled.kind(symbol("identifier")).role, Role::Other);
  EXPECT_EQ(compiled.kind(symbol("identifier")).flags, 0);
  EXPECT_EQ(compiled.kind(TSSymbol{65535}).role, Role::Other);  // the error symbol
  EXPECT_EQ(compiled.kind(TSSymbol{65535}).flags, 0);

  const TSFieldId initializer = ts_language_field_id_for_name(tree_sitter_go(), "initializer", 11);
  const TSFieldId left = ts_language_field_id_for_name(tree_sitter_go(), "left", 4);
  EXPECT_TRUE(compiled.is_header_field(initializer));
  EXPECT_FALSE(compiled.is_header_field(left));
  EXPECT_FALSE(compiled.is_header_field(0));
  EXPECT_FALSE(compiled.is_header_field(60000));
  EXPECT_EQ(compiled.left_field, left);
  EXPECT_EQ(compiled.else_body_field, 0);
}

TEST(Compile, ReportsEveryProblemInOneText) {
  static constexpr std::array<std::string_view, 3> kUnknownKinds = {"b", "a", "a"};
  static constexpr std::array<std::string_view, 4> kWithOptional = {"b", "a", "zz", "a"};
  static constexpr std::array<std::string_view, 1> kOptional = {"zz"};
  static constexpr std::array<std::string_view, 2> kTokens = {"if", "&&"};
  static constexpr std::array<std::string_view, 2> kOddNames = {"a\"b\\", "tab\tx\x01"};
  static constexpr std::array<std::string_view, 2> kBinaryTwice = {"binary_expression",
                                                                   "binary_expression"};
  static constexpr std::array<std::string_view, 1> kBinary = {"binary_expression"};
  static constexpr std::array<std::string_view, 2> kHeader = {"nope", "condition"};
  static constexpr std::array<ExplainedControl, 1> kNoLoop = {
      {{"loop_statement", IncrementKind::Loop}}};

  struct Case {
    const char* title;
    LanguageSpec spec;
    std::string expected;
  };
  auto with = [](auto change) {
    LanguageSpec spec = minimal_spec();
    change(spec);
    return spec;
  };
  const Case cases[] = {
      {"valid", minimal_spec(), "compiled"},
      {"units and nesting both set",
       with([](LanguageSpec& s) { s.nesting = testing::kMinimalUnits; }), "compiled"},
      {"same role twice", with([](LanguageSpec& s) { s.logicals = kBinaryTwice; }), "compiled"},
      {"conflict", with([](LanguageSpec& s) { s.controls = kBinary; }),
       "kind binary_expression claimed by both Control and Logical. "},
      {"unknown kinds sorted once", with([](LanguageSpec& s) { s.units = kUnknownKinds; }),
       "node kinds absent from the grammar: [\"a\", \"b\"]. "},
      {"optional kinds are not reported", with([](LanguageSpec& s) {
         s.decorations = kWithOptional;
         s.optional_kinds = kOptional;
       }),
       "node kinds absent from the grammar: [\"a\", \"b\"]. "},
      {"anonymous tokens cannot be named", with([](LanguageSpec& s) { s.gotos = kTokens; }),
       "node kinds absent from the grammar: [\"&&\", \"if\"]. "},
      {"quoting", with([](LanguageSpec& s) { s.trivia = kOddNames; }),
       "node kinds absent from the grammar: [\"a\\\"b\\\\\", \"tab\\tx\\u{1}\"]. "},
      {"unknown fields sorted, absent else body ignored", with([](LanguageSpec& s) {
         s.header_fields = kHeader;
         s.operator_field = "oper";
       }),
       "field names absent from the grammar: [\"nope\", \"oper\"]. "},
      {"unknown else body field", with([](LanguageSpec& s) { s.else_body_field = "else"; }),
       "field names absent from the grammar: [\"else\"]. "},
      {"unknown explained control", with([](LanguageSpec& s) { s.explained_controls = kNoLoop; }),
       "node kinds absent from the grammar: [\"loop_statement\"]. "},
      {"all three sentences", with([](LanguageSpec& s) {
         s.units = kUnknownKinds;
         s.body_field = "bdy";
         s.controls = kBinary;
       }),
       "node kinds absent from the grammar: [\"a\", \"b\"]. field names absent from the grammar: "
       "[\"bdy\"]. kind binary_expression claimed by both Control and Logical. "},
  };
  for (const Case& c : cases) EXPECT_EQ(errors_of(c.spec), c.expected) << c.title;
}

TEST(Compile, MovingKeepsTheLanguageInOnePlace) {
  const LanguageSpec spec = minimal_spec();
  auto result = compile(spec, tree_sitter_go());
  ASSERT_TRUE(std::holds_alternative<CompiledLanguage>(result));
  CompiledLanguage moved = std::move(std::get<CompiledLanguage>(result));
  EXPECT_NE(moved.language, nullptr);
  EXPECT_EQ(std::get<CompiledLanguage>(result).language, nullptr);
  EXPECT_EQ(moved.kind(symbol("for_statement")).role, Role::Control);
}

TEST(Descriptor, CompiledOnceAndSharedAcrossThreads) {
  const CompiledLanguage* seen[2] = {};
  std::thread first([&] { seen[0] = &go::GO.compiled(); });
  std::thread second([&] { seen[1] = &go::GO.compiled(); });
  first.join();
  second.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], &go::GO.compiled());
}

class BareDescriptor final : public LanguageDescriptor {
 public:
  std::string_view debug_name() const override { return "Bare"; }
  const LanguageSpec& spec() const override { return go::SPEC; }
  ExtensionList extensions() const override { return {}; }
  const CompiledLanguage& compiled() const override { return go::GO.compiled(); }
  NameList editor_languages() const override { return {}; }
  std::string_view comment_opener() const override { return "//"; }
};

TEST(Descriptor, Defaults) {
  const BareDescriptor bare;
  EXPECT_EQ(bare.extract("package p\n"), std::nullopt);
  EXPECT_FALSE(bare.is_generated("// Code generated by x. DO NOT EDIT.\n"));
  EXPECT_TRUE(bare.unscored().empty());
}

TEST(DescriptorDeathTest, MismatchedSpecStopsTheProgram) {
  static constexpr std::array<std::string_view, 1> kMissing = {"no_such_kind"};
  LanguageSpec spec = minimal_spec();
  spec.units = kMissing;
  EXPECT_DEATH(compile_or_stop(spec, tree_sitter_go(), "Go spec does not match the linked grammar"),
               "^Go spec does not match the linked grammar: node kinds absent from the grammar: "
               "\\[\"no_such_kind\"\\]\\. \n$");
}

TEST(DescriptorDeathTest, KindsOfAnotherGrammarAreResolvedOrStopTheProgram) {
  static constexpr std::array<std::string_view, 2> kKinds = {"comment", "if_statement"};
  EXPECT_EQ(kinds_or_stop(kKinds, tree_sitter_go(), "unused"),
            (std::vector<TSSymbol>{symbol("comment"), symbol("if_statement")}));
  static constexpr std::array<std::string_view, 4> kMissing = {"comment", "zz", "if", "zz"};
  EXPECT_DEATH(kinds_or_stop(kMissing, tree_sitter_go(), "Go kinds do not match"),
               "^Go kinds do not match: node kinds absent from the grammar: "
               "\\[\"if\", \"zz\"\\]\\. \n$");
}

TEST(Hooks, DefaultsOfALanguageThatOverridesOnlyTheRequired) {
  const LanguageSpec spec = minimal_spec();
  auto result = compile(spec, tree_sitter_go());
  CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source =
      "package p\n\nfunc f() {\nouter:\n\tfor i := 0; i < 3; i++ {\n\t\tbreak "
      "outer\n\t}\n\tf()\n}\n";
  const auto tree = go::testing::parse(source, compiled);
  const TSNode root = ts_tree_root_node(tree.get());
  const TSNode function = go::testing::find_kind(root, "function_declaration");
  const TSNode loop = go::testing::find_kind(root, "for_statement");
  const TSNode jump = go::testing::find_kind(root, "break_statement");
  const TSNode call = go::testing::find_kind(root, "call_expression");
  const Hooks& hooks = testing::MINIMAL_HOOKS;

  EXPECT_EQ(hooks.container_name(function, source), std::nullopt);
  const std::optional<TSNode> body = hooks.unit_body(function, compiled);
  ASSERT_TRUE(body);
  EXPECT_STREQ(ts_node_type(*body), "block");
  EXPECT_FALSE(hooks.is_penalized_jump(jump, source));
  EXPECT_TRUE(hooks.call_reaches_unit(call, function, source));
  EXPECT_FALSE(hooks.is_control_header(loop, ts_node_named_child(loop, 0)));

  const auto units = analyze(tree.get(), source, compiled, true);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].score, 2u);  // the loop and the recursive call; the break is free
  EXPECT_EQ(units[0].language, "minimal");

  compiled.body_field = 0;
  EXPECT_EQ(hooks.unit_body(function, compiled), std::nullopt);
}

// Minimal hooks that declare the names they ask about.
class TableHooks final : public testing::MinimalHooks {
 public:
  explicit TableHooks(HookNames names) : names_(names) {}
  HookNames names() const override { return names_; }

 private:
  HookNames names_;
};

TEST(HookNames, ResolveToTheIdsNodesCarry) {
  static constexpr std::array<std::string_view, 2> kKinds = {"type_identifier", "for_statement"};
  static constexpr std::array<std::string_view, 1> kTokens = {"for"};
  static constexpr std::array<std::string_view, 1> kFields = {"body"};
  static constexpr HookNames kNames{kKinds, kTokens, kFields};
  const TableHooks hooks(kNames);
  auto result = compile(minimal_spec(hooks), tree_sitter_go());
  const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source = "package p\n\ntype T int\n\nfunc (r *T) m() {\n\tfor {\n\t}\n}\n";
  const auto tree = go::testing::parse(source, compiled);
  const TSNode root = ts_tree_root_node(tree.get());
  // Go's grammar writes a type name as an identifier under the alias type_identifier.
  const TSNode type = go::testing::find_kind(root, "type_identifier");
  const TSNode loop = go::testing::find_kind(root, "for_statement");
  const TSNode keyword = ts_node_child(loop, 0);
  constexpr HookKind kType{declared_index(kKinds, "type_identifier")};
  constexpr HookKind kLoop{declared_index(kKinds, "for_statement")};
  constexpr HookKind kFor{kKinds.size() + declared_index(kTokens, "for")};
  constexpr HookField kBody{declared_index(kFields, "body")};

  EXPECT_TRUE(compiled.is(type, kType));
  EXPECT_TRUE(compiled.is(loop, kLoop));
  EXPECT_TRUE(compiled.is(keyword, kFor));
  EXPECT_FALSE(compiled.is(keyword, kLoop));
  EXPECT_FALSE(compiled.is(loop, kType));
  EXPECT_FALSE(compiled.is(TSNode{}, kType));
  const std::optional<TSNode> body = compiled.child(loop, kBody);
  ASSERT_TRUE(body);
  EXPECT_STREQ(ts_node_type(*body), "block");
  EXPECT_TRUE(compiled.is_child(loop, kBody, *body));
  EXPECT_FALSE(compiled.is_child(loop, kBody, keyword));
  EXPECT_EQ(compiled.child(type, kBody), std::nullopt);
  EXPECT_EQ(compiled.child(TSNode{}, kBody), std::nullopt);
}

TEST(HookNames, NamesTheGrammarLacksFailLikeTheLanguageTable) {
  static constexpr std::array<std::string_view, 2> kKinds = {"for_statement", "b_kind"};
  static constexpr std::array<std::string_view, 2> kTokens = {"for", "no_token"};
  static constexpr std::array<std::string_view, 1> kFields = {"a_field"};
  static constexpr std::array<std::string_view, 1> kSpecKinds = {"a_kind"};
  const TableHooks hooks(HookNames{kKinds, kTokens, kFields});
  LanguageSpec spec = minimal_spec(hooks);
  spec.units = kSpecKinds;
  spec.operator_field = "z_field";
  EXPECT_EQ(errors_of(spec),
            "node kinds absent from the grammar: [\"a_kind\", \"b_kind\", \"no_token\"]. "
            "field names absent from the grammar: [\"a_field\", \"z_field\"]. ");
}

// Hooks whose units never have a body, counting the calls that must then not happen.
class BodilessHooks final : public Hooks {
 public:
  mutable int calls = 0;

  std::string_view debug_name() const override { return "BodilessHooks"; }
  std::optional<std::string_view> normalize_logical_operator(std::string_view) const override {
    return std::nullopt;
  }
  std::optional<Callee> resolve_callee(TSNode) const override { return std::nullopt; }
  std::optional<TSNode> unit_body(TSNode, const CompiledLanguage&) const override {
    return std::nullopt;
  }
  UnitName unit_name(TSNode, std::string_view) const override {
    ++calls;
    return {};
  }
  UnitScope unit_scope(TSNode, std::string_view, std::optional<std::string_view>) const override {
    ++calls;
    return {};
  }
  void suppression_anchors(TSNode, std::string_view, FunctionRef<void(TSNode)>) const override {
    ++calls;
  }
};

TEST(Hooks, UnitWithoutBodyIsDroppedBeforeAnyOtherHook) {
  const BodilessHooks hooks;
  const LanguageSpec spec = testing::minimal_spec(hooks);
  auto result = compile(spec, tree_sitter_go());
  const CompiledLanguage& compiled = std::get<CompiledLanguage>(result);
  const std::string source = "package p\n\nfunc f() {\n\tif a {\n\t}\n}\n";
  const auto tree = go::testing::parse(source, compiled);
  EXPECT_TRUE(analyze(tree.get(), source, compiled, false).empty());
  EXPECT_EQ(hooks.calls, 0);
}

}  // namespace
}  // namespace marlox
