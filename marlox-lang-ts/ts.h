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

// The dialects of the TypeScript language: their extensions, their grammar and the
// file-name suffixes they recognise but do not score.
extern const DataDescriptor TYPESCRIPT;  // .ts, .mts, .cts
extern const DataDescriptor TSX;         // .tsx, .jsx, .js, .mjs, .cjs

}  // namespace marlox::ts
