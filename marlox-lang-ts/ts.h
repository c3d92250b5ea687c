#pragma once

#include <string_view>

#include "marlox-core/descriptor.h"

namespace marlox::ts {

// One table for TypeScript, TSX and JavaScript: the dialects differ only in their grammar.
extern const LanguageSpec SPEC;

// The TypeScript spec compiled against the TypeScript grammar, once per process.
const CompiledLanguage& compiled_typescript();

// The TypeScript spec compiled against the TSX grammar, once per process.
const CompiledLanguage& compiled_tsx();

// A dialect of the TypeScript language: its extensions, its grammar and the file-name
// suffixes it recognises but does not score.
class TsDialect final : public LanguageDescriptor {
 public:
  using Compile = const CompiledLanguage& (*)();

  constexpr TsDialect(ExtensionList extensions, Compile compiled, ExtensionList unscored)
      : extensions_(extensions), compiled_(compiled), unscored_(unscored) {}

  std::string_view debug_name() const override { return "TsDialect"; }
  const LanguageSpec& spec() const override { return SPEC; }
  ExtensionList extensions() const override { return extensions_; }
  const CompiledLanguage& compiled() const override { return compiled_(); }
  ExtensionList unscored() const override { return unscored_; }

 private:
  ExtensionList extensions_;
  Compile compiled_;
  ExtensionList unscored_;
};

extern const TsDialect TYPESCRIPT;  // .ts, .mts, .cts
extern const TsDialect TSX;         // .tsx, .jsx, .js, .mjs, .cjs

}  // namespace marlox::ts
