/*
 * Helpers for Java tests: parse and analyze_java wrap the shared testing functions with the
 * compiled Java grammar, and the using lines bring the tree finders into this namespace.
 */
#pragma once

// Helpers for tests that score Java snippets.

#include <string_view>
#include <vector>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-java/java.h"

namespace marlox::java::testing {

using marlox::testing::find_all;
using marlox::testing::find_kind;
using marlox::testing::TreePtr;

inline TreePtr parse(std::string_view source) {
  return marlox::testing::parse(source, JAVA.compiled());
}

inline std::vector<Unit> analyze_java(std::string_view source, bool toplevel = true) {
  return marlox::testing::analyze_source(source, JAVA.compiled(), toplevel);
}

}  // namespace marlox::java::testing
