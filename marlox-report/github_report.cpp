#include "marlox-report/github_report.h"

#include "marlox-report/annotation.h"

namespace marlox {
namespace {

// Per-step limit quoted by summary_notice; write itself never truncates its output to it.
constexpr std::size_t kGithubErrorCap = 10;

// Builds the text after the place, e.g. "S::Run scores 22, over the threshold of 20";
// breach_reason supplies the clause naming the threshold or baseline that was exceeded.
std::string breach_text(const Located& finding, const Judged& judged, const Judge& judge) {
  return qualified_name(finding.unit) + " scores " + std::to_string(finding.unit.score) + ", " +
         breach_reason(judged, judge);
}

// A loose entry on the first line of its baseline file: an error under a strict baseline.
std::string loose_annotation(const ReportedLooseEntry& entry) {
  Annotation annotation;
  annotation.message = loose_entry_text(entry);
  annotation.file = github_file(entry.file);
  annotation.line = 1;
  annotation.level = entry.strict ? Level::error : Level::warning;
  return render_annotation(annotation);
}

// Same strict-means-error rule as loose entries, but placed at the marker's own line in its
// displayed file.
std::string unused_annotation(const UnusedMarker& marker) {
  const Level level = marker.strict ? Level::error : Level::warning;
  return annotate(level, marker.display, marker.line, unused_marker_text(marker));
}

class GithubFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "github"; }

  std::error_code write(const RunResults& results, const ReportOptions&,
                        TextSink& out) const override {
    // Breach annotations come first, in findings order; findings that are not a breach produce
    // nothing.
    for (const Located& finding : results.findings) {
      const Judged judged = results.judge(finding);
      if (!judged.breach()) continue;
      const std::string line = annotate(Level::error, finding.display.str(), finding.unit.line,
                                        breach_text(finding, judged, results.judge));
      // Each annotation is one line; the first failing write ends the report with that error, so
      // later sections are not written.
      if (auto error = out.write(line + "\n")) return error;
    }
    for (const ReportedLooseEntry& entry : results.loose) {
      if (auto error = out.write(loose_annotation(entry) + "\n")) return error;
    }
    // Without a list of unused markers the report ends after the loose entries.
    if (!results.unused) return {};
    for (const UnusedMarker& marker : *results.unused) {
      if (auto error = out.write(unused_annotation(marker) + "\n")) return error;
    }
    return {};
  }

  // Messages are workflow commands: annotations with their place, or plain lines whose
  // text cannot be read as a command.
  std::string message_line(Level level, const std::optional<MessagePlace>& place,
                           std::string_view text) const override {
    // With a place the command carries file, line and column; without one only message and level
    // are set on the Annotation.
    if (place) return annotate(level, place->file, place->line, text, place->column);
    Annotation annotation;
    annotation.message = std::string(text);
    annotation.level = level;
    return render_annotation(annotation);
  }

  // Warnings are passed through escape_data rather than wrapped in an annotation command.
  std::string warning_line(std::string_view text) const override { return escape_data(text); }

  // Only breaches are annotated, so this format never lists the units under their threshold.
  bool lists_every_unit() const override { return false; }
  bool carries_baseline_messages() const override { return true; }

  std::string summary_notice(std::size_t errors) const override {
    // Example: 12 errors exceed the cap of 10 and yield a notice naming all 12; 10 or fewer yield
    // an empty string.
    if (errors <= kGithubErrorCap) return {};
    return "GitHub annotates at most " + std::to_string(kGithubErrorCap) +
           " errors per step; all " + std::to_string(errors) + " are listed in the log";
  }
};

}  // namespace

const ReportFormat& github_format() {
  // Function-local static: built once on first call, holds no state, shared by every caller.
  static const GithubFormat format;
  return format;
}

}  // namespace marlox
