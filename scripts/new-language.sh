#!/usr/bin/env bash
# Starts a language: writes the folder marlox-lang-NAME/ with the least a language needs to
# build and score (descriptor, spec table, hooks, CMakeLists.txt, a first fixture) and adds
# NAME to MARLOX_LANGUAGES in the top-level CMakeLists.txt. The grammar must already be
# pinned and declared (CONTRIBUTING.md, "Adding a language", step 1).
#   scripts/new-language.sh NAME GRAMMAR EXTENSION [options]
#     NAME       folder name and language id: lower-case letters and digits, such as "rust"
#     GRAMMAR    a grammar target of cmake/grammars.cmake, such as "tree-sitter-rust"
#     EXTENSION  the file extension the language is scanned by, without the dot
#   options (each a comma-separated list of node kinds, or a text):
#     --units K,...       the kinds that get a score (functions, methods)
#     --ifs K,...         role If
#     --controls K:E,...  role Control, each kind with what explanations call it: loop,
#                         switch, catch or ternary (for_statement:loop)
#     --trivia K,...      comments
#     --comment-opener T  what opens a line comment (default "//")
#     --title T           what prose calls the language (default NAME, capitalised)
# The table names the field names most grammars use ("name", "body", "condition", ...);
# the first run stops with the list of those the grammar lacks. Then fill in the table and
# the hooks, and replace the fixture with real code.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '6,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
(($# >= 3)) || usage
name=$1 grammar=$2 extension=$3
shift 3
units="" ifs="" controls="" trivia="" opener="//" title="${name^}"
while (($#)); do
  (($# >= 2)) || usage
  case "$1" in
    --units) units=$2 ;;
    --ifs) ifs=$2 ;;
    --controls) controls=$2 ;;
    --trivia) trivia=$2 ;;
    --comment-opener) opener=$2 ;;
    --title) title=$2 ;;
    *) usage ;;
  esac
  shift 2
done

fail() {
  echo "new-language: $*" >&2
  exit 1
}
[[ "$name" =~ ^[a-z][a-z0-9]*$ ]] || fail "NAME must be lower-case letters and digits: $name"
[[ "$extension" =~ ^[A-Za-z0-9_]+$ ]] || fail "EXTENSION must be letters and digits: $extension"
folder="marlox-lang-$name"
[ ! -e "$folder" ] || fail "$folder exists already"
grep -q "^marlox_grammar($grammar " cmake/grammars.cmake ||
  fail "$grammar is not declared with marlox_grammar(...) in cmake/grammars.cmake"
grep -q '^set(MARLOX_LANGUAGES ' CMakeLists.txt || fail "no set(MARLOX_LANGUAGES ...) line"
for list in "$units" "$ifs" "$trivia"; do
  [[ "$list" =~ ^[a-z_,]*$ ]] || fail "node kinds are lower-case words with underscores: $list"
done
explained="(loop|switch|catch|ternary)"
[[ -z "$controls" || "$controls" =~ ^[a-z_]+:$explained(,[a-z_]+:$explained)*$ ]] ||
  fail "--controls takes KIND:loop, KIND:switch, KIND:catch or KIND:ternary, comma-separated"
case "$opener" in *[\"\\]*) fail "the comment opener must not hold quotes or backslashes" ;; esac

language_function="tree_sitter_$(sed 's/^tree-sitter-//; s/-/_/g' <<<"$grammar")"
upper=${name^^}
hooks_type="${name^}Hooks"

# A C++ array of the comma-separated kinds in $2, named $1, or nothing for an empty list.
kinds_array() {
  local array=$1 list=$2
  [ -n "$list" ] || return 0
  local quoted count
  quoted=$(sed 's/[^,][^,]*/"&"/g; s/,/, /g' <<<"$list")
  count=$(tr ',' '\n' <<<"$list" | grep -c .)
  echo "constexpr std::array<std::string_view, $count> $array = {$quoted};"
}
# The explanations of the controls "kind:loop,...", one `ExplainedControl` a line.
explained_controls() {
  local kind increment
  [ -n "$controls" ] || return 0
  tr ',' '\n' <<<"$controls" | while IFS=: read -r kind increment; do
    echo "    ExplainedControl{\"$kind\", IncrementKind::${increment^}},"
  done
}
control_kinds=$(tr ',' '\n' <<<"$controls" | cut -d: -f1 | paste -sd, -)
control_count=$(tr ',' '\n' <<<"$controls" | grep -c . || true)
# The table entry `.field = array,` for a non-empty list, else `.field = {},`.
entry() {
  if [ -n "$3" ]; then echo "    .$1 = $2,"; else echo "    .$1 = {},"; fi
}

mkdir -p "$folder/fixtures"

cat >"$folder/CMakeLists.txt" <<EOF
marlox_language($name
  NAMES $title
  GRAMMARS $grammar
  DESCRIPTORS marlox::$name::$upper
  HEADER $folder/$name.h)
EOF

cat >"$folder/$name.h" <<EOF
#pragma once

#include "marlox-core/descriptor.h"

namespace marlox::$name {

extern const LanguageSpec SPEC;

// The $title spec compiled against the $title grammar, once per process.
const CompiledLanguage& compiled_$name();

extern const DataDescriptor $upper;

}  // namespace marlox::$name
EOF

cat >"$folder/$name.cpp" <<EOF
#include "$folder/$name.h"

#include <array>

extern "C" const TSLanguage* $language_function(void);

namespace marlox::$name {
namespace {

constexpr std::array<std::string_view, 1> kExtensions = {"$extension"};
constexpr std::array<std::string_view, 1> kEditorLanguages = {"$name"};

}  // namespace

const CompiledLanguage& compiled_$name() {
  static const CompiledLanguage compiled = compile_or_stop(
      SPEC, $language_function(), "$title spec does not match the linked grammar");
  return compiled;
}

constinit const DataDescriptor $upper({
    .debug_name = "$title",
    .spec = SPEC,
    .extensions = kExtensions,
    .compiled = compiled_$name,
    .editor_languages = kEditorLanguages,
    .comment_opener = "$opener",
});

}  // namespace marlox::$name
EOF

cat >"$folder/${name}_spec.cpp" <<EOF
#include <array>

#include "$folder/$name.h"
#include "$folder/${name}_hooks.h"

namespace marlox::$name {
namespace {

$(kinds_array kUnits "$units")
$(kinds_array kIfs "$ifs")
$(kinds_array kControls "$control_kinds")
$(kinds_array kTrivia "$trivia")
// What explanations call each control kind.
constexpr std::array<ExplainedControl, $control_count> kExplainedControls = {{
$(explained_controls)
}};

}  // namespace

constinit const ${hooks_type} HOOKS;

constinit const LanguageSpec SPEC{
    .name = "$name",
$(entry units kUnits "$units")
    .containers = {},
    .nesting = {},
$(entry ifs kIfs "$ifs")
    .else_ifs = {},
    .elses = {},
$(entry controls kControls "$control_kinds")
    .jumps = {},
    .gotos = {},
    .logicals = {},
    .grouping = {},
    .calls = {},
$(entry trivia kTrivia "$trivia")
    .decorations = {},
    .preamble = {},
    .name_field = "name",
    .body_field = "body",
    .condition_field = "condition",
    .consequence_field = "consequence",
    .alternative_field = "alternative",
    .left_field = "left",
    .right_field = "right",
    .operator_field = "operator",
    .header_fields = {},
    .else_body_field = std::nullopt,
    .hooks = HOOKS,
    .optional_kinds = {},
    .explained_controls = kExplainedControls,
};

}  // namespace marlox::$name
EOF
# Empty lists leave blank lines behind; drop runs of them.
sed -i '/^$/N;/^\n$/D' "$folder/${name}_spec.cpp"

cat >"$folder/${name}_hooks.h" <<EOF
#pragma once

#include "marlox-core/spec.h"

namespace marlox::$name {

// $title's answers to what the language table cannot express.
class ${hooks_type} final : public Hooks {
 public:
  std::string_view debug_name() const override { return "${hooks_type}"; }
  HookNames names() const override;

  std::optional<std::string_view> normalize_logical_operator(std::string_view op) const override;
  std::optional<Callee> resolve_callee(TSNode call) const override;
  UnitName unit_name(TSNode unit, std::string_view source) const override;
  UnitScope unit_scope(TSNode unit, std::string_view source,
                       std::optional<std::string_view> container) const override;
  void suppression_anchors(TSNode unit, std::string_view source,
                           FunctionRef<void(TSNode)> visit) const override;
};

extern const ${hooks_type} HOOKS;

}  // namespace marlox::$name
EOF

cat >"$folder/${name}_hooks.cpp" <<EOF
#include "$folder/${name}_hooks.h"

#include <array>
#include <string>

#include "marlox-core/naming.h"
#include "marlox-core/node_query.h"
#include "$folder/$name.h"

namespace marlox::$name {
namespace {

// The node kinds and field names these hooks ask about, resolved when the language is
// compiled.
constexpr std::array<std::string_view, 1> kFields = {"name"};
constexpr HookNames kNames{{}, {}, kFields};

using Field = DeclaredField<kNames, one_grammar<compiled_$name>>;

}  // namespace

HookNames ${hooks_type}::names() const {
  return kNames;
}

std::optional<std::string_view> ${hooks_type}::normalize_logical_operator(
    std::string_view op) const {
  return symbolic_logical_operator(op);
}

std::optional<Callee> ${hooks_type}::resolve_callee(TSNode) const {
  return std::nullopt;
}

UnitName ${hooks_type}::unit_name(TSNode unit, std::string_view source) const {
  if (const std::optional<TSNode> name = child(unit, Field("name"))) {
    if (const std::optional<std::string_view> text = node_text(*name, source)) {
      return UnitName{std::string(*text), std::nullopt, NameOrigin::Declared};
    }
  }
  return UnitName{"<anonymous>", std::nullopt, NameOrigin::Anonymous};
}

UnitScope ${hooks_type}::unit_scope(TSNode, std::string_view,
                                    std::optional<std::string_view>) const {
  return UnitScope{};
}

void ${hooks_type}::suppression_anchors(TSNode unit, std::string_view,
                                        FunctionRef<void(TSNode)> visit) const {
  visit(unit);
}

}  // namespace marlox::$name
EOF

cat >"$folder/fixtures/first.$extension" <<EOF
$opener A first fixture: replace it with real $title code, and list its units in
$opener first.$extension.expected (CONTRIBUTING.md, "Fixture records").
EOF
cat >"$folder/fixtures/first.$extension.expected" <<EOF
# line-end | score | origin | suppression | container | name
EOF

sed -i "s/^set(MARLOX_LANGUAGES \(.*\))\$/set(MARLOX_LANGUAGES \1 $name)/" CMakeLists.txt
if command -v clang-format >/dev/null; then
  clang-format -i "$folder"/*.h "$folder"/*.cpp
fi
echo "new-language: wrote $folder/ and added $name to MARLOX_LANGUAGES in CMakeLists.txt"
