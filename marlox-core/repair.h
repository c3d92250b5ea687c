#pragma once

#include <tree_sitter/api.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-core/parse.h"
#include "marlox-core/spec.h"

namespace marlox {

// A byte range of the text to blank: [start, end).
struct Blank {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The tokens of the language's repair gaps (`LanguageSpec::gaps`) in the tree below `root`,
// in document order. `with_errors` says whether the tree holds an error: without one, only
// the gaps whose silent hint occurs in `source` are looked for.
std::vector<Blank> find_gaps(TSNode root, std::string_view source, const CompiledLanguage& compiled,
                             bool with_errors);

// `source` with every byte of the blanks but line breaks turned into a space: the same
// length, so every line, column and byte offset stays where it was.
std::string blank_out(std::string_view source, const std::vector<Blank>& blanks);

// `first`, parsed from `source`, or the tree of `source` with its gaps blanked when that
// reads better (see `parse_repaired`); at most one more parse.
Parsed repair_parsed(TSParser* parser, Parsed first, std::string_view source,
                     const CompiledLanguage& compiled, std::chrono::milliseconds budget);

// As `parse_within`, for a text of `compiled`'s language. When the tree holds an error, or a
// silent gap's hint occurs in the text, the gaps' tokens are blanked and the text parsed once
// more; the second tree is kept when it holds fewer error places, or (for a tree that had
// none) still none. A kept tree is read with `source` itself: the blanked tokens lie
// between its nodes. A tree without errors and hints costs one flag and one search per hint.
Parsed parse_repaired(TSParser* parser, std::string_view source, const CompiledLanguage& compiled,
                      std::chrono::milliseconds budget);

inline Parsed parse_repaired_within_budget(TSParser* parser, std::string_view source,
                                           const CompiledLanguage& compiled) {
  return parse_repaired(parser, source, compiled, parse_budget(source.size()));
}

}  // namespace marlox
