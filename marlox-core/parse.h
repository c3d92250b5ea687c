#pragma once

#include <tree_sitter/api.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace marlox {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Tree = std::unique_ptr<TSTree, TreeDeleter>;

// The processor time one parse may take: a floor of a few seconds, plus a second per MiB.
// Real files parse many times faster than this; text crafted to make the parser's error
// recovery go quadratic is stopped by it.
std::chrono::milliseconds parse_budget(std::size_t bytes);

// How a parse ended.
enum class ParseEnd {
  Tree,        // a tree came back
  NoTree,      // the parser refused the text or gave nothing
  OverBudget,  // the parser was stopped after `parse_budget`
};

struct Parsed {
  Tree tree;
  ParseEnd end = ParseEnd::NoTree;
  bool repaired = false;  // the tree is of a text with blanked gaps (marlox-core/repair.h)
};

// Parses `source` as UTF-8 within the parser's included ranges, stopping the parser once
// it has used `budget` of the calling thread's processor time. The parser keeps no state from a
// stopped parse.
Parsed parse_within(TSParser* parser, std::string_view source, std::chrono::milliseconds budget);

// As `parse_within`, reusing `old` (may be null): the tree of an earlier text, already
// brought in line with `source` by `ts_tree_edit`, so that only what changed is parsed anew.
Parsed reparse_within(TSParser* parser, const TSTree* old, std::string_view source,
                      std::chrono::milliseconds budget);

// What a file that ran out of its budget of `bytes` is told, after its name and ": ".
std::string over_budget_warning(std::size_t bytes);

// `parse_within` with the budget for the size of `source`.
inline Parsed parse_within_budget(TSParser* parser, std::string_view source) {
  return parse_within(parser, source, parse_budget(source.size()));
}

}  // namespace marlox
