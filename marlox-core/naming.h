#pragma once

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>

namespace marlox {

// The node's source text, or nothing when it is not valid UTF-8.
std::optional<std::string_view> node_text(TSNode node, std::string_view source);

// `text` with every Unicode white-space character removed.
std::string compact(std::string_view text);

// Trims white space, then removes one pair of matching single or double quotes.
std::string strip_quotes(std::string_view text);

}  // namespace marlox
