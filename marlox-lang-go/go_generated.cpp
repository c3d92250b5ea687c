#include <string_view>

#include "marlox-base/utf8.h"
#include "marlox-lang-go/go.h"

namespace marlox::go {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kMarkerStart = "// Code generated ";
constexpr std::string_view kMarkerEnd = " DO NOT EDIT.";
constexpr std::size_t kMarkerMinimum = 31;

enum class LineVerdict { Generated, Code, Continue };

bool is_marker_line(std::string_view rest) {
  return rest.size() >= kMarkerMinimum && rest.starts_with(kMarkerStart) &&
         rest.ends_with(kMarkerEnd);
}

// Examines one line outside a block comment; `in_block` is set when a block comment
// opened on it stays open.
LineVerdict examine(std::string_view rest, bool& in_block) {
  for (;;) {
    rest = trim_unicode_whitespace_start(rest);
    if (rest.empty()) return LineVerdict::Continue;
    if (is_marker_line(rest)) return LineVerdict::Generated;
    if (rest.starts_with("//")) return LineVerdict::Continue;
    if (!rest.starts_with("/*")) return LineVerdict::Code;
    const std::size_t close = rest.find("*/", 2);
    if (close == std::string_view::npos) {
      in_block = true;
      return LineVerdict::Continue;
    }
    rest = rest.substr(close + 2);
  }
}

}  // namespace

bool is_generated(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  bool in_block = false;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    if (in_block) {
      const std::size_t close = line.find("*/");
      if (close == std::string_view::npos) continue;
      in_block = false;
      line = line.substr(close + 2);
    }
    switch (examine(line, in_block)) {
      case LineVerdict::Generated:
        return true;
      case LineVerdict::Code:
        return false;
      case LineVerdict::Continue:
        break;
    }
  }
  return false;
}

}  // namespace marlox::go
