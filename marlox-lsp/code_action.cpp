#include <algorithm>
#include <optional>
#include <string>

#include "marlox-core/collect.h"
#include "marlox-core/suppression.h"
#include "marlox-lsp/features.h"
#include "marlox-lsp/unit_places.h"

namespace marlox::lsp {

namespace {

// How far above the declaration line a marker may have to go: past its annotations,
// decorators, `export` or the statement that binds it.
constexpr std::uint32_t kRowsTried = 8;

struct Insertion {
  std::size_t offset = 0;
  std::string text;
};

std::string_view line_break(const Document& document) {
  const std::size_t first = document.text().find('\n');
  return first != std::string::npos && first > 0 && document.text()[first - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
}

Insertion marker_line(const Document& document, std::uint32_t row) {
  const LineIndex& lines = document.lines();
  const std::string_view line = lines.line_text(document.text(), row);
  const std::string_view indent =
      line.substr(0, std::min(line.find_first_not_of(" \t"), line.size()));
  std::string text(indent);
  text += document.language().comment_opener();
  text += " ";
  text += kSuppressionMarker;
  text += ": ";
  text += kPlaceholderReason;
  text += line_break(document);
  return Insertion{lines.line_start(row), std::move(text)};
}

// Whether the text with `insertion` marks the unit, which has moved one line down.
bool suppresses(const Document& document, const Unit& unit, const Insertion& insertion,
                Parsers& parsers) {
  std::string text = document.text();
  text.insert(insertion.offset, insertion.text);
  const std::string name = qualified_name(unit);
  for (const Unit& candidate : score_text(document, parsers, text)) {
    if (candidate.line == unit.line + 1 && qualified_name(candidate) == name) {
      return candidate.suppression.state == SuppressionState::Marked;
    }
  }
  return false;
}

// Whether the line holds a decoration (an annotation, a decorator) and nothing before it.
bool decoration_line(const Document& document, std::uint32_t row) {
  const std::string_view line = document.lines().line_text(document.text(), row);
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '@';
}

// The nearest line above the unit where a marker comment is taken up by it, moved above
// the unit's decorations where those take it too: the rules of each language decide, so
// each candidate is tried on a copy of the text.
std::optional<Insertion> marker_insertion(const Document& document, const Unit& unit,
                                          Parsers& parsers) {
  const std::uint32_t declaration = unit.line == 0 ? 0 : unit.line - 1;
  const std::uint32_t last = declaration > kRowsTried ? declaration - kRowsTried : 0;
  std::optional<Insertion> found;
  for (std::uint32_t row = declaration + 1; row-- > last;) {
    if (found && !decoration_line(document, row)) break;
    Insertion insertion = marker_line(document, row);
    if (suppresses(document, unit, insertion, parsers)) {
      found = std::move(insertion);
    } else if (found) {
      break;
    }
  }
  return found;
}

bool breaches(const JudgedUnit& judged) {
  return judged.verdict == Verdict::over || judged.verdict == Verdict::worsened;
}

}  // namespace

Json code_actions(const Document& document, const Analysis& analysis, const Range& range,
                  Encoding encoding, Parsers& parsers) {
  Json list = Json::array();
  for (const JudgedUnit& judged : analysis.units) {
    const Unit& unit = judged.finding.unit;
    if (!breaches(judged) || unit.name == kToplevelName) continue;
    const Range name = to_range(document, name_span(document, unit), encoding);
    if (name.start.line > range.end.line || name.end.line < range.start.line) continue;
    const std::optional<Insertion> insertion = marker_insertion(document, unit, parsers);
    if (!insertion) continue;
    const Position at = document.lines().position(document.text(), insertion->offset, encoding);
    Json edit{{"range", to_json(Range{at, at})}, {"newText", insertion->text}};
    list.push_back(Json{
        {"title", "Accept the complexity of `" + qualified_name(unit) + "` with a marker comment"},
        {"kind", "quickfix"},
        {"edit", {{"changes", {{document.uri(), Json::array({std::move(edit)})}}}}}});
  }
  return list;
}

}  // namespace marlox::lsp
