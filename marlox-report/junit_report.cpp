/*
 * Writes a run's results as JUnit XML through a streaming XmlWriter, so each opening tag's counts
 * must be known before its cases are written. write first tallies every finding's outcome and the
 * run suite's cases into one total for <testsuites>. It then sorts the findings by file and writes
 * one <testsuite> per group of findings with the same display path. A last suite holds loose
 * baseline entries, unused markers and notifications. Unit outcomes come from the Judge, while run
 * checks fail or skip by their strict flag; write_failure instead emits a fixed report with one
 * case in error.
 */
#include "marlox-report/junit_report.h"

#include "marlox-base/xml_writer.h"
#include "marlox-report/ci_issues.h"

namespace marlox {
namespace {

// Names the outer <testsuites>, the run's own last suite, and the classname of the single case in
// write_failure.
constexpr std::string_view kRunSuite = "marlox-lint";

enum class Outcome { passed, failed, skipped };

// A breach is tested first, so a unit that is both a breach and over() counts as failed, not
// skipped.
Outcome outcome_of(const Judged& judged) {
  if (judged.breach()) return Outcome::failed;
  return judged.over() ? Outcome::skipped : Outcome::passed;
}

// A check that fails the run only under a strict baseline.
Outcome strict_outcome(bool strict) {
  return strict ? Outcome::failed : Outcome::skipped;
}

// Tallies of cases for a suite's attributes. add never raises errors; only the literal counts in
// write_failure set it, so errors stays 0 in everything write produces.
struct Counts {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;

  void add(Outcome outcome) {
    ++tests;
    failures += outcome == Outcome::failed ? 1 : 0;
    skipped += outcome == Outcome::skipped ? 1 : 0;
  }
  // Merges the run suite's tallies into the per-file total, so that <testsuites> covers every case
  // written beneath it.
  Counts& operator+=(const Counts& other) {
    tests += other.tests;
    failures += other.failures;
    errors += other.errors;
    skipped += other.skipped;
    return *this;
  }
};

// The attributes of <testsuites> and <testsuite> that count their cases.
void open_counted(XmlWriter& out, std::string_view tag, std::string_view name,
                  const Counts& counts) {
  // The counts are attributes of the opening tag, so callers must tally their cases before calling
  // this.
  out.open(tag, {{"name", name},
                 {"tests", std::to_string(counts.tests)},
                 {"failures", std::to_string(counts.failures)},
                 {"errors", std::to_string(counts.errors)},
                 {"skipped", std::to_string(counts.skipped)}});
}

// What a test case says besides its name and place.
struct CaseResult {
  // Defaults to passed, and write_case ignores message, type and details for a passed case.
  Outcome outcome = Outcome::passed;
  std::string message;
  std::string type;     // the check, on a failure
  std::string details;  // the failure's text
};

// A passed case is a self-closing <testcase/>. A failed one wraps a <failure> whose message and
// type are attributes and whose details are the element text. A skipped one wraps a <skipped/>
// carrying only the message. The final close ends the <testcase> opened here.
void write_case(XmlWriter& out, XmlWriter::Attributes attributes, const CaseResult& result) {
  if (result.outcome == Outcome::passed) {
    out.empty("testcase", attributes);
    return;
  }
  out.open("testcase", attributes);
  if (result.outcome == Outcome::failed) {
    out.text_element("failure", {{"message", result.message}, {"type", result.type}},
                     result.details);
  } else {
    out.empty("skipped", {{"message", result.message}});
  }
  out.close();
}

// ---- The units, one suite per file ----

CaseResult unit_result(const Located& finding, const Judged& judged, const Judge& judge,
                       std::string_view path, bool explain) {
  // Builds the case for one unit: the message comes from finding_message and the type from
  // complexity_check, e.g. "marlox-lint.cognitive-complexity.go" for language "go".
  CaseResult result{outcome_of(judged),
                    finding_message(finding, judged, judge),
                    complexity_check(finding.unit.language),
                    {}};
  // Skipped and passed cases carry only the message, so their details and increment lines are
  // never built.
  if (result.outcome != Outcome::failed) return result;
  result.details =
      std::string(path) + ":" + std::to_string(finding.unit.line) + ": " + result.message;
  if (explain) result.details += "\n" + increment_lines(path, finding);
  return result;
}

// The span must be non-empty and hold findings of a single display path, as the caller cuts it
// with file_end. The suite is named after the path of its first finding.
void write_file_suite(XmlWriter& out, const RunResults& results, const ReportOptions& options,
                      std::span<const Located* const> findings) {
  const std::string path = finding_path(*findings.front(), results.judge);
  Counts counts;
  // A first pass tallies outcomes because the suite's counts go into its opening tag before any
  // case is written. The second pass judges each finding again to write its case.
  for (const Located* finding : findings) counts.add(outcome_of(results.judge(*finding)));
  open_counted(out, "testsuite", path, counts);
  for (const Located* finding : findings) {
    // Both classname and file carry the file's path.
    const std::string name = qualified_name(finding->unit);
    const std::string line = std::to_string(finding->unit.line);
    write_case(
        out, {{"name", name}, {"classname", path}, {"file", path}, {"line", line}},
        unit_result(*finding, results.judge(*finding), results.judge, path, options.explain));
  }
  out.close();
}

// ---- The run's own suite ----

// A check of the run about a place that fails the run only under a strict baseline.
CaseResult check_result(bool strict, std::string message, std::string_view type,
                        std::string_view path, std::uint32_t line) {
  // Uses the same "path:line: message" shape as a unit failure's details; write_case only shows
  // the details when strict makes the case a failure.
  std::string details = std::string(path) + ":" + std::to_string(line) + ": " + message;
  return {strict_outcome(strict), std::move(message), std::string(type), std::move(details)};
}

std::string unused_case_name(const UnusedMarker& marker) {
  return "unused marker: " + (marker.unit ? *marker.unit : "line " + std::to_string(marker.line));
}

// Must tally exactly the cases write_run_suite writes, loose entries then unused markers, so that
// the suite's counts agree with its cases.
Counts run_suite_counts(const RunResults& results) {
  Counts counts;
  for (const ReportedLooseEntry& entry : results.loose) counts.add(strict_outcome(entry.strict));
  if (results.unused) {
    for (const UnusedMarker& marker : *results.unused) counts.add(strict_outcome(marker.strict));
  }
  return counts;
}

// A notification without a path is its bare text. With one it reads like "c.go:7: parse error".
// Every line ends in a newline so several stack in one element.
std::string notification_line(const Notification& note) {
  if (!note.path) return note.text + "\n";
  return *note.path + ":" + std::to_string(note.line) + ": " + note.text + "\n";
}

// The run's warnings, which belong to no test case, as the suite's standard error.
void write_notifications(XmlWriter& out, const std::vector<Notification>& notifications) {
  // No empty <system-err> is written when there is nothing to report.
  if (notifications.empty()) return;
  std::string text;
  for (const Notification& note : notifications) text += notification_line(note);
  out.text_element("system-err", {}, text);
}

void write_run_suite(XmlWriter& out, const RunResults& results, const Counts& counts) {
  // The run suite is left out entirely when it would hold no case and no notification.
  if (counts.tests == 0 && results.notes.notifications.empty()) return;
  open_counted(out, "testsuite", kRunSuite, counts);
  for (const ReportedLooseEntry& entry : results.loose) {
    const std::string path = baseline_path(entry, results.workspace());
    const std::string name = entry.path + ": " + entry.unit;
    write_case(out, {{"name", name}, {"classname", path}, {"file", path}, {"line", "1"}},
               check_result(entry.strict, loose_entry_text(entry), kLooseEntryCheck, path, 1));
  }
  // unused is optional; when absent, no marker cases are written and run_suite_counts tallies none
  // either.
  if (results.unused) {
    for (const UnusedMarker& marker : *results.unused) {
      const std::string path = marker_path(marker, results.judge);
      const std::string line = std::to_string(marker.line);
      write_case(
          out,
          {{"name", unused_case_name(marker)}, {"classname", path}, {"file", path}, {"line", line}},
          check_result(marker.strict, unused_marker_text(marker), kUnusedMarkerCheck, path,
                       marker.line));
    }
  }
  write_notifications(out, results.notes.notifications);
  out.close();
}

class JunitFormat final : public ReportFormat {
 public:
  std::string_view name() const override { return "junit"; }

  std::error_code write(const RunResults& results, const ReportOptions& options,
                        TextSink& sink) const override {
    // Holds pointers into results.findings, valid only while results lives; sorting them leaves
    // the findings' own order untouched.
    std::vector<const Located*> units;
    units.reserve(results.findings.size());
    Counts total;
    for (const Located& finding : results.findings) {
      units.push_back(&finding);
      // The total is complete before the XmlWriter opens <testsuites>, because that tag's
      // attributes need it.
      total.add(outcome_of(results.judge(finding)));
    }
    sort_by_file(units);
    const Counts run_counts = run_suite_counts(results);
    total += run_counts;

    XmlWriter out(sink);
    open_counted(out, "testsuites", kRunSuite, total);
    // file_end returns one past the last finding sharing units[begin]'s display path. It relies on
    // sort_by_file having made each file's findings contiguous.
    for (std::size_t begin = 0; begin < units.size();) {
      const std::size_t end = file_end(units, begin);
      write_file_suite(out, results, options, std::span(units).subspan(begin, end - begin));
      begin = end;
    }
    write_run_suite(out, results, run_counts);
    // The writer's error code, empty on success, is returned as the result of write.
    return out.finish();
  }

  // A dashboard shows a run that ended before its report as one test in error.
  std::error_code write_failure(const RunNotes& notes, std::string_view error,
                                TextSink& sink) const override {
    // Field order is tests, failures, errors, skipped: one case, in error.
    const Counts counts{1, 0, 1, 0};
    XmlWriter out(sink);
    open_counted(out, "testsuites", kRunSuite, counts);
    open_counted(out, "testsuite", kRunSuite, counts);
    // The error text goes both into the message attribute and into the element text; XmlWriter
    // escapes it, as the test with `x<y` shows.
    out.open("testcase", {{"name", "run"}, {"classname", kRunSuite}});
    out.text_element("error", {{"message", error}}, error);
    out.close();
    // Earlier warnings still appear as the suite's standard error, after the case.
    write_notifications(out, notes.notifications);
    return out.finish();
  }
};

}  // namespace

// A function-local static, so one instance is built on first call and every caller gets the same
// object.
const ReportFormat& junit_format() {
  static const JunitFormat format;
  return format;
}

}  // namespace marlox
