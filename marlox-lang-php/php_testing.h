/*
 * Binds the shared tree-testing helpers to the PHP grammar, so PHP tests can parse or analyze a
 * snippet in one call.
 */
#pragma once

// Helpers for tests that score PHP snippets.

#include <string_view>
#include <vector>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-php/php.h"

namespace marlox::php::testing {

using marlox::testing::find_all;
using marlox::testing::find_kind;
using marlox::testing::TreePtr;

inline TreePtr parse(std::string_view source) {
  return marlox::testing::parse(source, PHP.compiled());
}

// By default the top-level code is scored as well.
inline std::vector<Unit> analyze_php(std::string_view source, bool toplevel = true) {
  return marlox::testing::analyze_source(source, PHP.compiled(), toplevel);
}

}  // namespace marlox::php::testing
