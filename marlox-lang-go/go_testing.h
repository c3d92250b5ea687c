#pragma once

// Helpers for tests that score Go snippets.

#include <tree_sitter/api.h>

#include <memory>
#include <string_view>
#include <vector>

#include "marlox-core/collect.h"
#include "marlox-lang-go/go.h"

namespace marlox::go::testing {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

inline TreePtr parse(std::string_view source, const CompiledLanguage& compiled = GO.compiled()) {
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, compiled.language);
  TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(),
                                        static_cast<std::uint32_t>(source.size()));
  ts_parser_delete(parser);
  return TreePtr(tree);
}

inline std::vector<Unit> analyze_go(std::string_view source, bool toplevel = true) {
  const TreePtr tree = parse(source);
  return analyze(tree.get(), source, GO.compiled(), toplevel);
}

// The first node of `kind` in document order, or a null node.
inline TSNode find_kind(TSNode node, std::string_view kind) {
  if (kind == ts_node_type(node)) return node;
  const std::uint32_t count = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode found = find_kind(ts_node_child(node, i), kind);
    if (!ts_node_is_null(found)) return found;
  }
  return TSNode{};
}

}  // namespace marlox::go::testing
