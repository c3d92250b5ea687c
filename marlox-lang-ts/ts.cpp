#include "marlox-lang-ts/ts.h"

#include <array>

extern "C" const TSLanguage* tree_sitter_typescript(void);
extern "C" const TSLanguage* tree_sitter_tsx(void);

namespace marlox::ts {
namespace {

constexpr std::array<std::string_view, 3> kTypescriptExtensions = {"ts", "mts", "cts"};
constexpr std::array<std::string_view, 3> kDeclarationFiles = {".d.ts", ".d.mts", ".d.cts"};
constexpr std::array<std::string_view, 5> kTsxExtensions = {"tsx", "jsx", "js", "mjs", "cjs"};
constexpr std::array<std::string_view, 3> kMinifiedScripts = {".min.js", ".min.mjs", ".min.cjs"};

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

constinit const DataDescriptor TYPESCRIPT("TsDialect", SPEC, kTypescriptExtensions,
                                          compiled_typescript, nullptr, kDeclarationFiles);
constinit const DataDescriptor TSX("TsDialect", SPEC, kTsxExtensions, compiled_tsx, nullptr,
                                   kMinifiedScripts);

}  // namespace marlox::ts
