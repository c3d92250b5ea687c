/*
 * Defaults the shared tree-testing helpers to the TypeScript grammar, so tests pass only source
 * text unless they need TSX.
 */
#pragma once

// Helpers for tests that score TypeScript and TSX snippets.

#include <string_view>
#include <vector>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-ts/ts.h"

namespace marlox::ts::testing {

using marlox::testing::find_all;
using marlox::testing::find_kind;
using marlox::testing::TreePtr;

inline TreePtr parse(std::string_view source,
                     const CompiledLanguage& compiled = compiled_typescript()) {
  return marlox::testing::parse(source, compiled);
}

// toplevel is passed unchanged to the shared analyzer and defaults to true.
inline std::vector<Unit> analyze_ts(std::string_view source,
                                    const CompiledLanguage& compiled = compiled_typescript(),
                                    bool toplevel = true) {
  return marlox::testing::analyze_source(source, compiled, toplevel);
}

}  // namespace marlox::ts::testing
