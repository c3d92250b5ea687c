/*
 * Writes the plain-text report to a sink. TextFormat::write lists either the breaches or, with the
 * all option, every finding. For each listed finding, Colors picks a style, report_line formats
 * the line, and with explain the increment lines are added. Extraction lines are added only for
 * units over their threshold. Each finding's text is written on its own, and the first sink error
 * stops the report.
 */
#include "marlox-report/text_report.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "marlox-base/quote.h"
#include "marlox-engine/verdict.h"

namespace marlox {
namespace {

// Pads only on the left and never truncates, so a score wider than the column pushes the line
// right: "12345" at width 4 stays five characters, as the tests expect.
std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Select Graphic Rendition sequences of the terminal; a coloured text ends with kReset.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kBoldRed = "\x1b[1;31m";
constexpr std::string_view kYellow = "\x1b[33m";

// How a report line looks: nothing, or the colours of its score and name.
struct LineStyle {
  std::string_view score;
  std::string_view name;
};

// An empty style returns the text untouched, so uncoloured output carries no escape bytes, not
// even kReset.
std::string styled(std::string text, std::string_view style) {
  if (style.empty()) return text;
  return std::string(style) + text + std::string(kReset);
}

std::string report_line(const Located& finding, const LineStyle& style) {
  return styled(right_aligned(std::to_string(finding.unit.score), 4), style.score) + "  " +
         quote_controls(finding.display) + ":" + std::to_string(finding.unit.line) + "  " +
         styled(quote_controls(qualified_name(finding.unit)), style.name) + "\n";
}

// Colours tell a breach from a unit that is over its threshold but accepted or suppressed;
// units within their thresholds (listed with --all) keep the plain score.
class Colors {
 public:
  // Breaches are matched by pointer, so they must point into the same findings that write later
  // iterates; the set stays empty when colour is off.
  Colors(bool enabled, const std::vector<const Located*>& breaches, const Workspace& workspace)
      : enabled_(enabled), workspace_(workspace) {
    if (enabled) breaches_.insert(breaches.begin(), breaches.end());
  }

  // Breach is checked before is_over, so a breach gets red even though it is also over its
  // threshold; other units keep an unstyled score but a bold name.
  LineStyle of(const Located& finding) const {
    if (!enabled_) return {};
    if (breaches_.contains(&finding)) return {kBoldRed, kBold};
    if (is_over(finding, workspace_)) return {kYellow, kBold};
    return {{}, kBold};
  }

 private:
  bool enabled_;
  std::set<const Located*> breaches_;
  const Workspace& workspace_;
};

std::string increment_place(const Located& finding, const Increment& increment) {
  return quote_controls(finding.display) + ":" + std::to_string(increment.line) + ":" +
         std::to_string(increment.column);
}

// One line per increment, indented under the report line, places padded to one width.
std::string explanation_lines(const Located& finding) {
  // Two passes: the first builds every place and finds the widest, the second pads to it, e.g.
  // "a.go:3:5" and "a.go:12:10" both become ten characters.
  std::vector<std::string> places;
  std::size_t width = 0;
  for (const Increment& increment : finding.unit.increments) {
    places.push_back(increment_place(finding, increment));
    width = std::max(width, places.back().size());
  }
  std::string lines;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Increment& increment = finding.unit.increments[i];
    // width is the maximum length, so resize only appends spaces and never cuts a place.
    places[i].resize(width, ' ');
    lines += "      " + right_aligned("+" + std::to_string(increment.increment), 4) + "  " +
             places[i] + "  " + increment_cause(increment);
    // Zero nesting adds nothing to the line.
    if (increment.nesting > 0) lines += " (nesting " + std::to_string(increment.nesting) + ")";
    lines += "\n";
  }
  return lines;
}

class TextFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "text"; }
  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& out) const override;
};

std::error_code TextFormat::write(const RunResults& results, const ReportOptions& options,
                                  TextSink& out) const {
  // The breaches are computed even with all, because Colors still needs them to mark the red
  // lines.
  const std::vector<const Located*> failing = breaches(results.findings, results.judge);
  std::vector<const Located*> listed = failing;
  if (options.all) {
    // Replaces rather than appends, so a breach is not listed twice and the order is that of
    // results.findings.
    listed.clear();
    for (const Located& finding : results.findings) listed.push_back(&finding);
  }
  const Colors colors(options.color, failing, results.workspace());
  for (const Located* finding : listed) {
    std::string text = report_line(*finding, colors.of(*finding));
    if (options.explain) {
      text += explanation_lines(*finding);
      if (is_over(*finding, results.workspace())) text += extraction_lines(*finding);
    }
    // Lines already written stay in the sink when a later write fails.
    if (auto error = out.write(text)) return error;
  }
  return {};
}

}  // namespace

const ReportFormat& text_format() {
  // A function-local static is built once, on the first call, and the same object is returned
  // afterwards.
  static const TextFormat format;
  return format;
}

std::string explain_lines(const Located& finding) {
  return explanation_lines(finding);
}

std::string extraction_lines(const Located& finding) {
  const auto& suggestions = finding.unit.extractions;
  // No suggestions still yields exactly one line, the kNoExtraction message.
  if (suggestions.empty()) return "      " + std::string(kNoExtraction) + "\n";
  std::string lines;
  for (const ExtractSuggestion& suggestion : suggestions) {
    lines += "      " + extraction_text(suggestion) + "\n";
  }
  return lines;
}

}  // namespace marlox
