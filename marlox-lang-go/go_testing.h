/*
 * Bind the shared parse and analysis test helpers to the compiled Go language, so Go tests pass
 * only source text.
 */
#pragma once

// Helpers for tests that score Go snippets.

#include <string_view>
#include <vector>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-go/go.h"

namespace marlox::go::testing {

using marlox::testing::find_kind;
using marlox::testing::TreePtr;

// Defaults to the Go language, compiled once and shared by every call.
inline TreePtr parse(std::string_view source, const CompiledLanguage& compiled = GO.compiled()) {
  return marlox::testing::parse(source, compiled);
}

// With toplevel false, no <toplevel> pseudo-unit is reported, so package-level code alone gives an
// empty result.
inline std::vector<Unit> analyze_go(std::string_view source, bool toplevel = true) {
  return marlox::testing::analyze_source(source, GO.compiled(), toplevel);
}

}  // namespace marlox::go::testing
