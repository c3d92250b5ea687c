/*
 * Turns syntax nodes and their source bytes into name text. node_text slices the source by a
 * node's byte range, compact and strip_quotes clean that text, and callee_text and positional_name
 * build the "callee#position" names of units passed as call arguments. Each slice is checked
 * against the source's size and for valid UTF-8, so a node of a longer text gives nothing.
 */
#include "marlox-core/naming.h"

#include "marlox-base/utf8.h"

namespace marlox {

std::optional<std::string_view> node_text(TSNode node, std::string_view source) {
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  // The end lies past the source when the node belongs to a longer text than the one given.
  if (start > end || end > source.size()) return std::nullopt;
  const std::string_view text = source.substr(start, end - start);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::string compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8(text, at);
    // A step that decodes to no value is kept, so only decoded white space is dropped.
    if (!step.value || !is_unicode_whitespace(*step.value)) {
      out.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  return out;
}

std::string strip_quotes(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front()) {
    return std::string(trimmed.substr(1, trimmed.size() - 2));
  }
  return std::string(trimmed);
}

std::optional<std::string> callee_text(TSNode call, TSNode arguments, std::string_view source,
                                       std::string_view refused) {
  const std::uint32_t start = ts_node_start_byte(call);
  // The slice ends where the argument list starts, so "app . get(x)" gives "app . get" and then
  // "app.get".
  const std::uint32_t end = ts_node_start_byte(arguments);
  if (start > end || end > source.size()) return std::nullopt;
  const std::string_view text = source.substr(start, end - start);
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string callee = compact(text);
  // The refused characters are checked after white space is removed.
  if (callee.empty() || callee.find_first_of(refused) != std::string::npos) return std::nullopt;
  return callee;
}

// For example, ("app.get", 1) gives "app.get#1".
std::string positional_name(std::string_view callee, std::uint32_t position) {
  return std::string(callee) + "#" + std::to_string(position);
}

}  // namespace marlox
