/*
 * Registers the TypeScript and TSX dialects, which share one SPEC and differ in grammar,
 * extensions, editor language ids and unscored suffixes. Each dialect's compiled form is built on
 * the first call to its function, in a function-local static, and compile_or_stop is told what to
 * report when the spec does not fit that grammar.
 */
#include "marlox-lang-ts/ts.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_typescript(void);
extern "C" const TSLanguage* tree_sitter_tsx(void);

namespace marlox::ts {
namespace {

constexpr std::array<std::string_view, 3> kTypescriptExtensions = {"ts", "mts", "cts"};
constexpr std::array<std::string_view, 3> kDeclarationFiles = {".d.ts", ".d.mts", ".d.cts"};
// Plain JavaScript files are parsed with the TSX grammar.
constexpr std::array<std::string_view, 5> kTsxExtensions = {"tsx", "jsx", "js", "mjs", "cjs"};
constexpr std::array<std::string_view, 3> kMinifiedScripts = {".min.js", ".min.mjs", ".min.cjs"};
constexpr std::array<std::string_view, 1> kTypescriptEditorLanguages = {"typescript"};
constexpr std::array<std::string_view, 3> kTsxEditorLanguages = {"typescriptreact", "javascript",
                                                                 "javascriptreact"};

}  // namespace

const CompiledLanguage& compiled_typescript() {
  static const CompiledLanguage compiled = compile_or_stop(
      SPEC, tree_sitter_typescript(), "TypeScript spec does not match the linked grammar");
  return compiled;
}

const CompiledLanguage& compiled_tsx() {
  static const CompiledLanguage compiled =
      compile_or_stop(SPEC, tree_sitter_tsx(), "TSX spec does not match the linked grammar");
  return compiled;
}

// The descriptor holds the compile function, not its result, so it can be constant-initialised
// before any grammar is compiled.
constinit const DataDescriptor TYPESCRIPT({
    .debug_name = "TsDialect",
    .spec = SPEC,
    .extensions = kTypescriptExtensions,
    .compiled = compiled_typescript,
    .editor_languages = kTypescriptEditorLanguages,
    .comment_opener = "//",
    .unscored = kDeclarationFiles,
});
constinit const DataDescriptor TSX({
    .debug_name = "TsDialect",
    .spec = SPEC,
    .extensions = kTsxExtensions,
    .compiled = compiled_tsx,
    .editor_languages = kTsxEditorLanguages,
    .comment_opener = "//",
    .unscored = kMinifiedScripts,
});

}  // namespace marlox::ts
