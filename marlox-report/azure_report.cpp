/*
 * Turns a run's results into Azure Pipelines logging commands. Each breach, loose baseline entry
 * and unused marker becomes one "##vso[task.logissue ...]" line, written in that order. The run's
 * own messages become issues as well, except notices, which become highlighted lines. Every issue
 * passes through render_azure_issue, which escapes property values and the message with separate
 * tables. inert_line escapes the control characters in a notice and breaks every "##vso[" in it,
 * so the agent finds no command there. summary_notice adds a pointer to the log once the error
 * count passes the cap.
 */
#include "marlox-report/azure_report.h"

#include <algorithm>
#include <array>
#include <utility>

#include "marlox-base/paths.h"
#include "marlox-base/quote.h"
#include "marlox-base/utf8.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

// summary_notice compares against this: 10 errors give no notice, 11 give one.
constexpr std::size_t kAzureErrorCap = 10;
// The agent reads a logging command wherever this appears in a line of output.
constexpr std::string_view kCommandPrefix = "##vso[";

using Escape = std::pair<char, std::string_view>;
// Each character is looked up once and replacements are never rescanned, so the order of entries
// does not matter. Input "%0A" becomes "%AZP250A" and unescapes back to itself.
constexpr std::array<Escape, 3> kMessageEscapes = {{{'%', "%AZP25"}, {'\r', "%0D"}, {'\n', "%0A"}}};
// Property values also escape ']', which would end the property block, and ';', which separates
// properties.
constexpr std::array<Escape, 5> kPropertyEscapes = {
    {{'%', "%AZP25"}, {'\r', "%0D"}, {'\n', "%0A"}, {']', "%5D"}, {';', "%3B"}}};

// Undecodable bytes are replaced before escaping. Bytes of multibyte UTF-8 never equal an ASCII
// table entry, so they pass through unchanged.
template <std::size_t N>
std::string escaped(std::string_view text, const std::array<Escape, N>& escapes) {
  const std::string valid = lossy_utf8(text);
  std::string out;
  // The output is at least as long as the valid input, since every character maps to one or more.
  out.reserve(valid.size());
  for (char c : valid) {
    const auto* escape = std::find_if(escapes.begin(), escapes.end(),
                                      [c](const Escape& entry) { return entry.first == c; });
    if (escape == escapes.end()) {
      out += c;
    } else {
      out += escape->second;
    }
  }
  return out;
}

// A plain line of ours that no text in it can turn into a command: its control characters
// escaped and every command prefix in it broken.
std::string inert_line(std::string_view text) {
  std::string line = escape_controls(lossy_utf8(text));
  // The search resumes at the match just broken. Replacing its '[' with "%5B" stops it matching
  // again, so "x##vso[y" becomes "x##vso%5By".
  for (std::size_t at = line.find(kCommandPrefix); at != std::string::npos;
       at = line.find(kCommandPrefix, at)) {
    line.replace(at + kCommandPrefix.size() - 1, 1, "%5B");
  }
  return line;
}

// The level keeps AzureIssue's default of error, since only breaches reach here. The message
// repeats "path:line: " so the place also shows in the log text.
std::string breach_issue(const Located& finding, const Judged& judged, const Judge& judge) {
  AzureIssue issue;
  issue.file = finding.display.str();
  issue.line = finding.unit.line;
  issue.code = complexity_check(finding.unit.language);
  const std::string place = finding.display + ":" + std::to_string(finding.unit.line) + ": ";
  issue.message = place + finding_message(finding, judged, judge);
  return render_azure_issue(issue);
}

Level strict_level(bool strict) {
  return strict ? Level::error : Level::warning;
}

// A loose entry on the first line of its baseline file.
std::string loose_issue(const ReportedLooseEntry& entry) {
  AzureIssue issue;
  issue.level = strict_level(entry.strict);
  issue.file = path_text(entry.file);
  issue.line = 1;
  issue.code = std::string(kLooseEntryCheck);
  issue.message = *issue.file + ":1: " + loose_entry_text(entry);
  return render_azure_issue(issue);
}

// Placed at the marker's own line, with the same "path:line: " prefix in the message.
std::string unused_issue(const UnusedMarker& marker) {
  AzureIssue issue;
  issue.level = strict_level(marker.strict);
  issue.file = marker.display;
  issue.line = marker.line;
  issue.code = std::string(kUnusedMarkerCheck);
  issue.message =
      marker.display + ":" + std::to_string(marker.line) + ": " + unused_marker_text(marker);
  return render_azure_issue(issue);
}

class AzureFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "azure"; }

  // Findings that are no breach are skipped and the options are ignored, so --all has no effect
  // here. The first sink error stops the output and is returned. A null `unused` skips the
  // markers.
  std::error_code write(const RunResults& results, const ReportOptions&,
                        TextSink& out) const override {
    for (const Located& finding : results.findings) {
      const Judged judged = results.judge(finding);
      if (!judged.breach()) continue;
      if (auto error = out.write(breach_issue(finding, judged, results.judge) + "\n")) return error;
    }
    for (const ReportedLooseEntry& entry : results.loose) {
      if (auto error = out.write(loose_issue(entry) + "\n")) return error;
    }
    if (!results.unused) return {};
    for (const UnusedMarker& marker : *results.unused) {
      if (auto error = out.write(unused_issue(marker) + "\n")) return error;
    }
    return {};
  }

  // Errors and warnings are issues, with their place when they have one; a notice is a
  // highlighted line of the log.
  std::string message_line(Level level, const std::optional<MessagePlace>& place,
                           std::string_view text) const override {
    // Only error and warning map to an issue type.
    if (level == Level::notice) return "##[section]" + inert_line(text);
    AzureIssue issue;
    issue.level = level;
    issue.message = std::string(text);
    // Without a place the issue has no sourcepath, so render_azure_issue writes only the type. The
    // column is added to the message prefix only when present: "p.go:7:3: ".
    if (place) {
      issue.file = place->file;
      issue.line = place->line;
      issue.column = place->column;
      std::string where = place->file + ":" + std::to_string(place->line);
      if (place->column) where += ":" + std::to_string(*place->column);
      issue.message = where + ": " + issue.message;
    }
    return render_azure_issue(issue);
  }

  // A warning without a place.
  std::string warning_line(std::string_view text) const override {
    AzureIssue issue;
    issue.level = Level::warning;
    issue.message = std::string(text);
    return render_azure_issue(issue);
  }

  // Matches write, which lists only breaches.
  bool lists_every_unit() const override { return false; }
  // write emits the loose entries and unused markers itself.
  bool carries_baseline_messages() const override { return true; }

  // Returns an empty string at or under the cap.
  std::string summary_notice(std::size_t errors) const override {
    if (errors <= kAzureErrorCap) return {};
    return "Azure Pipelines lists at most " + std::to_string(kAzureErrorCap) +
           " errors per task in the run's summary; all " + std::to_string(errors) +
           " are in the log";
  }
};

}  // namespace

std::string azure_escape_property(std::string_view text) {
  return escaped(text, kPropertyEscapes);
}

std::string azure_escape_message(std::string_view text) {
  return escaped(text, kMessageEscapes);
}

std::string render_azure_issue(const AzureIssue& issue) {
  std::string line(kCommandPrefix);
  line += "task.logissue type=";
  // Any level other than error, a notice included, renders as a warning.
  line += level_name(issue.level == Level::error ? Level::error : Level::warning);
  // The line number is written whenever a file is, even when it is 0.
  if (issue.file) {
    line += ";sourcepath=" + azure_escape_property(*issue.file);
    line += ";linenumber=" + std::to_string(issue.line);
    if (issue.column) line += ";columnnumber=" + std::to_string(*issue.column);
  }
  if (!issue.code.empty()) line += ";code=" + azure_escape_property(issue.code);
  line += "]";
  // The message follows the closing ']' and only escapes % CR LF, so ']' and ';' stay readable in
  // it.
  line += azure_escape_message(issue.message);
  return line;
}

const ReportFormat& azure_format() {
  // Built once on first call and shared by every caller.
  static const AzureFormat format;
  return format;
}

}  // namespace marlox
