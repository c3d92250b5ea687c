#pragma once

// Helpers for tests that parse snippets of any language and look at their trees.

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "marlox-core/collect.h"
#include "marlox-core/parse.h"
#include "marlox-core/spec.h"

namespace marlox::testing {

using TreePtr = Tree;

inline TreePtr parse(std::string_view source, const CompiledLanguage& compiled) {
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, compiled.language);
  TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(),
                                        static_cast<std::uint32_t>(source.size()));
  ts_parser_delete(parser);
  return TreePtr(tree);
}

inline std::vector<Unit> analyze_source(std::string_view source, const CompiledLanguage& compiled,
                                        bool toplevel = true) {
  const TreePtr tree = parse(source, compiled);
  return analyze(tree.get(), source, compiled, toplevel);
}

// The first node of `kind` in document order (named or not), or a null node.
inline TSNode find_kind(TSNode node, std::string_view kind) {
  if (kind == ts_node_type(node)) return node;
  const std::uint32_t count = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode found = find_kind(ts_node_child(node, i), kind);
    if (!ts_node_is_null(found)) return found;
  }
  return TSNode{};
}

// Every node of `kind` in document order.
inline std::vector<TSNode> find_all(TSNode node, std::string_view kind) {
  std::vector<TSNode> found;
  if (kind == ts_node_type(node)) found.push_back(node);
  const std::uint32_t count = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (const TSNode inner : find_all(ts_node_child(node, i), kind)) found.push_back(inner);
  }
  return found;
}

}  // namespace marlox::testing
