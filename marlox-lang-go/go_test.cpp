#include "marlox-lang-go/go.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "marlox-core/unit.h"
#include "marlox-lang-go/go_testing.h"

namespace marlox {

void PrintTo(const Unit& unit, std::ostream* out) {
  *out << "{" << qualified_name(unit) << " lines " << unit.line << "-" << unit.end_line << " score "
       << unit.score << " origin " << static_cast<int>(unit.origin) << " suppression "
       << static_cast<int>(unit.suppression.state) << " '" << unit.suppression.reason << "'}";
}

namespace go {
namespace {

using testing::analyze_go;

constexpr auto kDeclared = NameOrigin::Declared;
constexpr auto kAssigned = NameOrigin::Assigned;
constexpr auto kPositional = NameOrigin::Positional;
constexpr auto kAnonymous = NameOrigin::Anonymous;
constexpr auto kToplevel = NameOrigin::Toplevel;

const Suppression kNone{};
const Suppression kNoReason{SuppressionState::MarkedWithoutReason, ""};
Suppression marked(const char* reason) {
  return {SuppressionState::Marked, reason};
}

Unit unit(std::string name, std::optional<std::string> container, std::uint32_t line,
          std::uint32_t end_line, std::uint32_t score, NameOrigin origin,
          Suppression suppression = {}) {
  Unit u;
  u.name = std::move(name);
  u.container = std::move(container);
  u.suppression = std::move(suppression);
  u.language = "go";
  u.line = line;
  u.end_line = end_line;
  u.score = score;
  u.origin = origin;
  return u;
}

struct Case {
  const char* title;
  const char* source;
  std::vector<Unit> expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(analyze_go(c.source), c.expected) << c.source;
  }
}

TEST(GoScoring, StructuresNestingAndOperators) {
  check({
      {"no branches",
       "package p\n\nfunc f() {\n\tx := 1\n\t_ = x\n}\n",
       {unit("f", {}, 3, 6, 0, kDeclared)}},
      {"for holding if with &&",
       "package p\n\nfunc f() {\n\tfor i := 0; i < n; i++ {\n\t\tif a && b {\n\t\t}\n\t}\n}\n",
       {unit("f", {}, 3, 8, 4, kDeclared)}},
      {"else-if chain stays flat, initializer recursion counts",
       "package p\n\nfunc f() {\n\tif x := f(); x > 0 {\n\t} else if y {\n\t\tif z {\n\t\t}\n\t} "
       "else {\n\t}\n}\n",
       {unit("f", {}, 3, 10, 1 + 1 + 1 + 2 + 1, kDeclared)}},
      {"labelled jumps and goto",
       "package p\n\nfunc f() {\nouter:\n\tfor {\n\t\tfor {\n\t\t\tcontinue "
       "outer\n\t\t}\n\t\tcontin"
       "ue\n\t\tbreak outer\n\t}\n\tgoto outer\n}\n",
       {unit("f", {}, 3, 13, 1 + 2 + 1 + 1 + 1, kDeclared)}},
      {"switch cases are one level deeper, header is not",
       "package p\n\nfunc f() {\n\tswitch x := a && b; x {\n\tcase true:\n\t\tif y "
       "{\n\t\t}\n\t}\n}\n",
       {unit("f", {}, 3, 9, 1 + 1 + 2, kDeclared)}},
      {"type switch and select",
       "package p\n\nfunc f() {\n\tswitch v := x.(type) {\n\tcase int:\n\t\tselect {\n\t\tcase "
       "<-c:\n\t\t\tif v > 0 {\n\t\t\t}\n\t\t}\n\t}\n}\n",
       {unit("f", {}, 3, 12, 1 + 2 + 3, kDeclared)}},
      {"operator runs and groupings",
       "package p\n\nfunc f() {\n\t_ = a && b || c\n\t_ = a || b && c\n\t_ = a && (b && c)\n\t_ = "
       "a "
       "&& (b || c) && d\n\t_ = !(a && b) && c\n\t_ = a + b*c == d\n}\n",
       {unit("f", {}, 3, 10, 2 + 2 + 1 + 3 + 2, kDeclared)}},
      {"function literal nests its contents",
       "package p\n\nfunc f() {\n\th := func() {\n\t\tif a {\n\t\t}\n\t}\n\t_ = h\n}\n",
       {unit("f", {}, 3, 9, 2, kDeclared)}},
      {"conditions of a for loop are header",
       "package p\n\nfunc f() {\n\tfor a && b {\n\t\tfor _, x := range xs {\n\t\t\t_ = "
       "x\n\t\t}\n\t}\n}"
       "\n",
       {unit("f", {}, 3, 9, 1 + 1 + 2, kDeclared)}},
      {"declaration without body is no unit", "package p\n\nfunc f(x int) int\n", {}},
  });
}

TEST(GoScoring, Recursion) {
  check({
      {"method receivers",
       "package p\n\nfunc (s *Server) Handle() "
       "{\n\ts.Handle()\n\t(*Server).Handle(s)\n\tHandle()\n\t"
       "other.Handle()\n\t(*s).Handle()\n\tServer.Handle(s)\n\ts.Other()\n}\n",
       {unit("Handle", "Server", 3, 11, 4, kDeclared)}},
      {"function: bare calls only",
       "package p\n\nfunc f() {\n\tf()\n\tpkg.f()\n\tg(f(), f)\n}\n",
       {unit("f", {}, 3, 7, 2, kDeclared)}},
      {"generic receiver",
       "package p\n\nfunc (l *List[T]) Push(v T) {\n\tl.Push(v)\n\t(*List[T]).Push(l, v)\n\t"
       "List.Push(l, v)\n}\n",
       {unit("Push", "List", 3, 7, 3, kDeclared)}},
      {"explicit instantiation counts, blank receiver name is no receiver word",
       "package p\n\nfunc F[T any](x T) {\n\tF[int](1)\n}\n\nfunc (_ T) M() "
       "{\n\t_.M()\n\tT.M(t)\n}\n",
       {unit("F", {}, 3, 5, 1, kDeclared), unit("M", "T", 7, 10, 1, kDeclared)}},
      {"value receiver in parentheses",
       "package p\n\nfunc (v (Vec)) Len() int {\n\treturn v.Len()\n}\n",
       {unit("Len", "Vec", 3, 5, 1, kDeclared)}},
  });
}

TEST(GoNaming, DeclaredAssignedPositionalAnonymous) {
  check({
      {"init and blank functions are numbered, init methods are not",
       "package p\n\nfunc init() {}\n\nfunc init() {}\n\nfunc (a A) init() {}\n\nfunc (b B) init() "
       "{}\n\nfunc _() {}\n\nfunc _() {}\n",
       {unit("init", {}, 3, 3, 0, kPositional), unit("init~2", {}, 5, 5, 0, kPositional),
        unit("init", "A", 7, 7, 0, kDeclared), unit("init", "B", 9, 9, 0, kDeclared),
        unit("_", {}, 11, 11, 0, kPositional), unit("_~2", {}, 13, 13, 0, kPositional)}},
      {"var bindings",
       "package p\n\nvar process = func() {\n\tif a {\n\t}\n}\n\nvar a, b = f, func() {}\n\nvar x "
       "= "
       "func() int { return 1 }()\n\nvar h = wrap(func(w Writer, r *Request) {})\n\nvar (p = "
       "(func() "
       "{}))\n",
       {unit("process", {}, 3, 6, 1, kAssigned), unit("b", {}, 8, 8, 0, kAssigned),
        unit("x", {}, 10, 10, 0, kAssigned), unit("h", {}, 12, 12, 0, kAssigned),
        unit("p", {}, 14, 14, 0, kAssigned)}},
      {"keyed elements",
       "package p\n\nvar m = map[string]func(){\n\t\"OnSave\": func() {},\n\t`OnRaw`: func() "
       "{},\n}\n"
       "\nvar t = T{OnLoad: func() {}}\n",
       {unit("OnSave", {}, 4, 4, 0, kAssigned), unit("OnRaw", {}, 5, 5, 0, kAssigned),
        unit("OnLoad", {}, 8, 8, 0, kAssigned)}},
      {"positional callbacks and anonymous literals",
       "package p\n\nvar _ = register(func() {})\n\nvar _ = register(func() {})\n\nvar _ = "
       "sort.Slice(xs, func(i, j int) bool { return false })\n\nvar _ = func() {}\n\nvar _ = "
       "func() {}\n\nvar _ = both(func() {}, func() {})\n\nvar y = wrap(f(), func() {})\n",
       {unit("register#0", {}, 3, 3, 0, kPositional),
        unit("register#0~2", {}, 5, 5, 0, kPositional),
        unit("sort.Slice#1", {}, 7, 7, 0, kPositional),
        unit("<anonymous>", {}, 9, 9, 0, kAnonymous),
        unit("<anonymous>~2", {}, 11, 11, 0, kAnonymous),
        unit("both#0", {}, 13, 13, 0, kPositional), unit("both#1", {}, 13, 13, 0, kPositional),
        unit("wrap#1", {}, 15, 15, 0, kPositional)}},
      {"short declarations name nothing",
       "package p\n\nvar _ = func() {\n\tg := func() {}\n\t_ = g\n}\n",
       {unit("<anonymous>", {}, 3, 6, 0, kAnonymous)}},
  });
}

TEST(GoSuppression, AnchorsAndMarkers) {
  check({
      {"line above, blank line between, statement between",
       "package p\n\n// marlox-lint-ignore: too many cases\nfunc a() {}\n\n// marlox-lint-ignore: "
       "spaced\n\nfunc b() {}\n\n// marlox-lint-ignore: blocked\nvar x = 1\n\nfunc c() {}\n",
       {unit("a", {}, 4, 4, 0, kDeclared, marked("too many cases")),
        unit("b", {}, 8, 8, 0, kDeclared, marked("spaced")), unit("c", {}, 13, 13, 0, kDeclared)}},
      {"trailing comment of a statement does not count",
       "package p\n\nvar x = 1 // marlox-lint-ignore: trailing\nfunc a() {}\n",
       {unit("a", {}, 4, 4, 0, kDeclared)}},
      {"block comments and missing reasons",
       "package p\n\n/* marlox-lint-ignore: legacy */\nfunc a() {}\n\n/* marlox-lint-ignore "
       "because "
       "*/\nfunc b() {}\n\n// marlox-lint-ignore:   \nfunc c() {}\n\n// marlox-lint-ignore\nfunc "
       "d() {}\n\n// see marlox-lint-ignore:why */*/\nfunc e() {}\n",
       {unit("a", {}, 4, 4, 0, kDeclared, marked("legacy")),
        unit("b", {}, 7, 7, 0, kDeclared, kNoReason),
        unit("c", {}, 10, 10, 0, kDeclared, kNoReason),
        unit("d", {}, 13, 13, 0, kDeclared, kNoReason),
        unit("e", {}, 16, 16, 0, kDeclared, marked("why"))}},
      {"after the opening brace, and after the declaration on its row",
       "package p\n\nfunc a() { // marlox-lint-ignore: brace\n}\n\nfunc b() {} // "
       "marlox-lint-ignore: after\n\nfunc c() {\n\t// marlox-lint-ignore: too late\n}\n",
       {unit("a", {}, 3, 4, 0, kDeclared, marked("brace")),
        unit("b", {}, 6, 6, 0, kDeclared, marked("after")), unit("c", {}, 8, 10, 0, kDeclared)}},
      {"nearer and farther comments",
       "package p\n\n// marlox-lint-ignore: far\n// plain\nfunc a() {}\n\n// marlox-lint-ignore: "
       "far\n// marlox-lint-ignore: near\nfunc b() {}\n",
       {unit("a", {}, 5, 5, 0, kDeclared, marked("far")),
        unit("b", {}, 9, 9, 0, kDeclared, marked("near"))}},
      {"var declarations, grouped specs and calls",
       "package p\n\n// marlox-lint-ignore: whole\nvar f = func() {}\n\nvar (\n\t// "
       "marlox-lint-ignore: spec\n\ta = func() {}\n\tb = func() {}\n)\n\n// marlox-lint-ignore: "
       "wrapped\nvar h = wrap(func() {})\n\nvar m = M{\n\t// marlox-lint-ignore: keyed\n\tK: "
       "func() "
       "{},\n}\n",
       {unit("f", {}, 4, 4, 0, kAssigned, marked("whole")),
        unit("a", {}, 8, 8, 0, kAssigned, marked("spec")), unit("b", {}, 9, 9, 0, kAssigned),
        unit("h", {}, 13, 13, 0, kAssigned, marked("wrapped")),
        unit("K", {}, 17, 17, 0, kAssigned, marked("keyed"))}},
  });
}

TEST(GoToplevel, PseudoUnit) {
  check({
      {"no branches, no record", "package p\n\nvar x = 1\n", {}},
      {"marker after the package clause",
       "package p\n\n// marlox-lint-ignore: tables\n\nvar x = a && b\n\nfunc f() {}\n",
       {unit("f", {}, 7, 7, 0, kDeclared),
        unit("<toplevel>", {}, 1, 7, 1, kToplevel, marked("tables"))}},
      {"marker after an import does not count",
       "package p\n\nimport \"fmt\"\n\n// marlox-lint-ignore: late\nvar x = a && b\n",
       {unit("<toplevel>", {}, 1, 6, 1, kToplevel)}},
      {"a marker used by the first function is not reused",
       "package p\n\n// marlox-lint-ignore: mine\nfunc f() {}\n\nvar x = a || b\n",
       {unit("f", {}, 4, 4, 0, kDeclared, marked("mine")),
        unit("<toplevel>", {}, 1, 6, 1, kToplevel)}},
      {"a package-level literal is a unit of its own, not top-level code",
       "package p\n\nvar v = a && func() bool {\n\treturn b || c\n}()\n",
       {unit("<anonymous>", {}, 3, 5, 1, kAnonymous), unit("<toplevel>", {}, 1, 5, 1, kToplevel)}},
  });
  const char* source = "package p\n\nvar x = a && b\n";
  EXPECT_TRUE(testing::analyze_go(source, false).empty());
}

TEST(GoGenerated, HeaderLines) {
  struct GeneratedCase {
    const char* text;
    bool generated;
  };
  const GeneratedCase cases[] = {
      {"// Code generated by stringer; DO NOT EDIT.\n\npackage p\n", true},
      {"package p\n// Code generated by stringer; DO NOT EDIT.\n", false},
      {"// Code generated by stringer; DO NOT EDIT. \npackage p\n", false},
      {"/*\n// Code generated by stringer; DO NOT EDIT.\n*/\npackage p\n", false},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\n// Code generated by x. DO NOT EDIT.\r\npackage p\n", true},
      {"// Copyright\n/* licence\n text */ // Code generated by x. DO NOT EDIT.\n", true},
      {"/* a */ /* b */\n\t  // Code generated by x. DO NOT EDIT.", true},
      {"// Code generated DO NOT EDIT.\n", false},  // 30 bytes: too short
      {"//Code generated by x. DO NOT EDIT.\n", false},
      {"x\n// Code generated by x. DO NOT EDIT.\n", false},
      {"", false},
  };
  for (const GeneratedCase& c : cases) {
    EXPECT_EQ(is_generated(c.text), c.generated) << c.text;
    EXPECT_EQ(GO.is_generated(c.text), c.generated) << c.text;
  }
}

}  // namespace
}  // namespace go
}  // namespace marlox
