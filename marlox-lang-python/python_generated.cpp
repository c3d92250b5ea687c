#include <string>
#include <string_view>

#include "marlox-base/utf8.h"
#include "marlox-lang-python/python.h"

namespace marlox::python {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends the words of `text`, lower-cased, each preceded by a space. The marker words
// are ASCII, so lower-casing ASCII letters decides the same as full case mapping would.
void append_words(std::string& words, std::string_view text) {
  bool in_word = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8(text, at);
    if (step.value && is_unicode_whitespace(*step.value)) {
      in_word = false;
    } else {
      if (!in_word) words += ' ';
      in_word = true;
      for (std::size_t i = 0; i < step.length; ++i) words += ascii_lower(text[at + i]);
    }
    at += step.length;
  }
}

// The words of the comment lines before the first line of code, each preceded by a space.
std::string leading_comment_words(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::string words;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    line = trim_unicode_whitespace(line);
    if (line.empty()) continue;
    if (!line.starts_with('#')) break;
    append_words(words, line.substr(1));
  }
  return words;
}

}  // namespace

bool is_generated(std::string_view text) {
  const std::string words = leading_comment_words(text);
  return words.find("generated") != std::string::npos &&
         words.find("do not edit") != std::string::npos;
}

}  // namespace marlox::python
