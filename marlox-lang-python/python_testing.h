/*
 * Binds the generic tree testing helpers to Python: parse and analyze_python pass the compiled
 * Python language, and find_all, find_kind and TreePtr are brought into this namespace.
 */
#pragma once

// Helpers for tests that look at Python snippets.

#include <string_view>
#include <vector>

#include "marlox-core/tree_testing.h"
#include "marlox-lang-python/python.h"

namespace marlox::python::testing {

using marlox::testing::find_all;
using marlox::testing::find_kind;
using marlox::testing::TreePtr;

inline TreePtr parse(std::string_view source) {
  return marlox::testing::parse(source, PYTHON.compiled());
}

inline std::vector<Unit> analyze_python(std::string_view source, bool toplevel = true) {
  return marlox::testing::analyze_source(source, PYTHON.compiled(), toplevel);
}

}  // namespace marlox::python::testing
