#include <string>
#include <string_view>

#include "marlox-base/utf8.h"
#include "marlox-lang-java/java.h"

namespace marlox::java {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Decodes one character; ASCII, most of any header, without the general decoder.
Utf8Step step_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return Utf8Step{static_cast<char32_t>(byte), 1};
  return decode_utf8(text, at);
}

std::string_view skip_whitespace(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = step_at(text, at);
    if (!step.value || !is_unicode_whitespace(*step.value)) break;
    at += step.length;
  }
  return text.substr(at);
}

// Cuts the comment at the head of `text` off it and returns its content, or nothing when
// `text` does not start with a comment.
std::optional<std::string_view> take_comment(std::string_view& text) {
  if (text.starts_with("//")) {
    const std::size_t feed = text.find('\n', 2);
    const std::string_view content =
        text.substr(2, feed == std::string_view::npos ? feed : feed - 2);
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    return content;
  }
  if (text.starts_with("/*")) {
    const std::size_t close = text.find("*/", 2);
    const std::string_view content =
        text.substr(2, close == std::string_view::npos ? close : close - 2);
    text = close == std::string_view::npos ? std::string_view() : text.substr(close + 2);
    return content;
  }
  return std::nullopt;
}

// The contents of the comments before the first token of code, each ended by a line feed.
std::string leading_comments(std::string_view text) {
  std::string collected;
  for (;;) {
    text = skip_whitespace(text);
    if (text.size() < 2) break;
    const std::optional<std::string_view> content = take_comment(text);
    if (!content) break;
    collected.append(*content);
    collected.push_back('\n');
  }
  return collected;
}

// Lower-cased words separated by single spaces. Only ASCII letters are lowered: no other
// letter lowers to a text that holds the ASCII words looked for.
std::string normalized_words(std::string_view text) {
  std::string words;
  bool pending_space = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = step_at(text, at);
    if (step.value && is_unicode_whitespace(*step.value)) {
      pending_space = !words.empty();
    } else {
      if (pending_space) words.push_back(' ');
      pending_space = false;
      for (char c : text.substr(at, step.length)) {
        words.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
    }
    at += step.length;
  }
  return words;
}

}  // namespace

bool is_generated(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::string words = normalized_words(leading_comments(text));
  return words.find("generated") != std::string::npos &&
         words.find("do not edit") != std::string::npos;
}

}  // namespace marlox::java
