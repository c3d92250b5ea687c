#include "marlox-report/checkstyle_report.h"

#include <algorithm>

#include "marlox-base/xml_writer.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

constexpr std::string_view kVersion = MARLOX_VERSION;  // the CMake project version

// Checkstyle's severities: breaches fail the run; units over their thresholds that a marker
// or a baseline accepts are known debt; units within them are information.
std::string_view severity_of(const Judged& judged) {
  if (judged.breach()) return "error";
  return judged.over() ? "warning" : "info";
}

std::string_view strict_severity(bool strict) {
  return strict ? "error" : "warning";
}

// Checkstyle's lines start at 1; a place without one stands on the first.
std::string line_of(std::uint64_t line) {
  return std::to_string(std::max<std::uint64_t>(line, 1));
}

std::string_view level_severity(Level level) {
  return level == Level::notice ? "info" : level_name(level);
}

std::string unit_message(const Located& finding, const Judged& judged, const Judge& judge,
                         std::string_view path, bool explain) {
  std::string message = finding_message(finding, judged, judge);
  if (explain && !finding.unit.increments.empty()) {
    message += "\n" + increment_lines(path, finding);
    message.pop_back();  // the last line's break
  }
  return message;
}

// The listed findings of one file, in line order.
void write_file(XmlWriter& out, const RunResults& results, const ReportOptions& options,
                std::span<const Located* const> findings) {
  const std::string path = finding_path(*findings.front(), results.judge);
  out.open("file", {{"name", path}});
  for (const Located* finding : findings) {
    const Judged judged = results.judge(*finding);
    out.empty("error",
              {{"line", line_of(finding->unit.line)},
               {"severity", severity_of(judged)},
               {"message", unit_message(*finding, judged, results.judge, path, options.explain)},
               {"source", complexity_check(finding->unit.language)}});
  }
  out.close();
}

void write_findings(XmlWriter& out, const RunResults& results, const ReportOptions& options) {
  std::vector<const Located*> listed;
  if (options.all) {
    for (const Located& finding : results.findings) listed.push_back(&finding);
  } else {
    listed = breaches(results.findings, results.judge);
  }
  sort_by_file(listed);
  for (std::size_t begin = 0; begin < listed.size();) {
    const std::size_t end = file_end(listed, begin);
    write_file(out, results, options, std::span(listed).subspan(begin, end - begin));
    begin = end;
  }
}

// Consecutive items that share a file share one <file> element.
class FileGroups {
 public:
  explicit FileGroups(XmlWriter& out) : out_(out) {}
  ~FileGroups() { end(); }
  FileGroups(const FileGroups&) = delete;
  FileGroups& operator=(const FileGroups&) = delete;

  void enter(const std::string& path) {
    if (open_ && path == path_) return;
    end();
    out_.open("file", {{"name", path}});
    path_ = path;
    open_ = true;
  }
  void end() {
    if (open_) out_.close();
    open_ = false;
  }

 private:
  XmlWriter& out_;
  std::string path_;
  bool open_ = false;
};

// Loose entries on the first line of their baseline file, unused markers at their lines:
// errors where a strict baseline makes them fail the run, else warnings.
void write_baseline_messages(XmlWriter& out, const RunResults& results) {
  FileGroups files(out);
  for (const ReportedLooseEntry& entry : results.loose) {
    files.enter(baseline_path(entry, results.workspace()));
    out.empty("error", {{"line", "1"},
                        {"severity", strict_severity(entry.strict)},
                        {"message", loose_entry_text(entry)},
                        {"source", kLooseEntryCheck}});
  }
  if (!results.unused) return;
  for (const UnusedMarker& marker : *results.unused) {
    files.enter(marker_path(marker, results.judge));
    out.empty("error", {{"line", line_of(marker.line)},
                        {"severity", strict_severity(marker.strict)},
                        {"message", unused_marker_text(marker)},
                        {"source", kUnusedMarkerCheck}});
  }
}

// The run's warnings about a file (code the parser could not read, a marker without a
// reason); the others have no place in the report.
void write_notifications(XmlWriter& out, const RunResults& results) {
  FileGroups files(out);
  for (const Notification& note : results.notes.notifications) {
    if (!note.path) continue;
    files.enter(*note.path);
    out.empty("error", {{"line", line_of(note.line)},
                        {"severity", level_severity(note.level)},
                        {"message", note.text},
                        {"source", "marlox-lint." + std::string(level_name(note.level))}});
  }
}

class CheckstyleFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "checkstyle"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    XmlWriter out(sink);
    out.open("checkstyle", {{"version", kVersion}});
    write_findings(out, results, options);
    write_baseline_messages(out, results);
    write_notifications(out, results);
    return out.finish();
  }
};

}  // namespace

const ReportFormat& checkstyle_format() {
  static const CheckstyleFormat format;
  return format;
}

}  // namespace marlox
