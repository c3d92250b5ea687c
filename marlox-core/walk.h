#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "marlox-core/cursor_pool.h"
#include "marlox-core/explain.h"
#include "marlox-core/function_ref.h"
#include "marlox-core/spec.h"

namespace marlox {

// What stays fixed while one unit body (or the top-level code) is scored.
struct WalkContext {
  std::optional<TSNode> unit;  // nothing for the top-level walk
  const CompiledLanguage& compiled;
  std::string_view source;
  std::string_view unit_name;  // base name that recursive calls must use
  const UnitScope& scope;
  bool stop_at_units = false;  // the top-level walk skips units and opens containers
  CursorPool& cursors;         // scratch cursors of this walk
  std::vector<Increment>* increments = nullptr;  // when set, every increment is recorded here
};

// Scores the subtree of `node`, which sits at `nesting`, adding to `score`.
void walk(TSNode node, std::uint32_t nesting, const WalkContext& context, std::uint32_t& score);

// Walks each named child of `node` at `nesting`.
void walk_children(TSNode node, std::uint32_t nesting, const WalkContext& context,
                   std::uint32_t& score);

// The default split of an if-like node into its parts, from the compiled fields and roles.
void if_parts_by_fields(TSNode node, const CompiledLanguage& compiled,
                        FunctionRef<void(const IfPart&)> emit);

// The first named child that is not a comment; a kind outside the table counts.
std::optional<TSNode> first_significant_child(TSNode node, const CompiledLanguage& compiled);

}  // namespace marlox
