#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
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

// The callee part of a positional name: the text of `call` before its argument list
// `arguments`, with white space removed ("app.get"). Nothing when that text is empty, is not
// valid UTF-8 or holds one of the characters `refused`, by which a language refuses callees
// that are themselves calls, subscripts or literals ("([{").
std::optional<std::string> callee_text(TSNode call, TSNode arguments, std::string_view source,
                                       std::string_view refused);

// "callee#position": the name of a unit passed as the argument at `position` of a call.
std::string positional_name(std::string_view callee, std::uint32_t position);

}  // namespace marlox
