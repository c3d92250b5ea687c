#pragma once

// A report format is one object: it says what it needs of the run, writes the run's results
// to the sink the front end gives it, and shows the run's own messages as its readers expect
// them. The run driver asks the format; it never compares formats.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "marlox-base/sink.h"
#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/git_churn.h"
#include "marlox-engine/loose.h"
#include "marlox-engine/unused.h"
#include "marlox-engine/verdict.h"
#include "marlox-engine/workspace.h"
#include "marlox-report/annotation.h"

namespace marlox {

// A warning or error of the run, kept for the reports that list them (the SARIF log's
// invocation) as it goes to standard error.
struct Notification {
  Level level = Level::warning;
  std::string text;
  std::optional<std::string> path;  // the file it is about, relative to the workspace root
  std::uint32_t line = 0;           // with a path

  bool operator==(const Notification&) const = default;
};

// What a run has said so far; the workspace root once it is known.
struct RunNotes {
  std::vector<Notification> notifications;
  std::optional<std::filesystem::path> root;
  bool report_started = false;  // standard output carries the run's own output from here on
};

// The text of a finding's file, or nothing when it cannot be read.
using SourceReader = std::function<std::optional<std::string>(const Located&)>;

// What a format needs the run to gather besides the findings and their judgement.
struct ReportNeeds {
  bool explanations = false;  // the increments of every unit, whatever --explain says
  bool sources = false;       // the text of the files it shows
  bool history = false;       // how often the files changed lately (git)
  bool suggestions = false;   // the extraction suggestions of units over their thresholds
};

// What the command line asks of every report.
struct ReportOptions {
  bool all = false;      // every unit, not only those over their thresholds
  bool explain = false;  // the increments of the listed units
  bool color = false;    // terminal colours
  // Where relative links of the report start: the directory the run was started in, from
  // where CI jobs and their pages name files.
  std::filesystem::path links_from;
};

// What a run found and judged, for its reports.
struct RunResults {
  const std::vector<Located>& findings;  // every unit of the run, ranked
  const Judge& judge;                    // the workspace, the baselines and how they apply
  const std::vector<ReportedLooseEntry>& loose;
  const std::vector<UnusedMarker>* unused;  // when some domain reports unused markers
  std::size_t breach_count = 0;
  std::size_t reported_domain = 0;  // whose thresholds the JSON report lists
  const RunNotes& notes;
  SourceReader read_source;    // with `sources`; empty when the files cannot be read again
  std::optional<Churn> churn;  // with `history`; nothing outside a git work tree

  const Workspace& workspace() const { return judge.workspace; }
};

// Where a message of the run points.
struct MessagePlace {
  std::string file;  // as findings show it
  std::uint64_t line = 0;
  std::optional<std::uint64_t> column;
};

class ReportFormat {
 public:
  virtual ~ReportFormat() = default;

  virtual std::string_view name() const = 0;  // the value of --format
  virtual ReportNeeds needs() const { return {}; }

  virtual std::error_code write(const RunResults& results, const ReportOptions& options,
                                TextSink& out) const = 0;
  // What the format writes for a run that ended with `error` before its report: by default
  // nothing.
  virtual std::error_code write_failure(const RunNotes& notes, std::string_view error,
                                        TextSink& out) const;

  // A message of the run as one line of standard error, without its line break: by default
  // "<file>:<line>[:<column>]: <text>", or the text alone without a place, its control
  // characters escaped so that no name in it can end the line.
  virtual std::string message_line(Level level, const std::optional<MessagePlace>& place,
                                   std::string_view text) const;
  // A warning that already names its place in its text, as one line of standard error.
  virtual std::string warning_line(std::string_view text) const;
  // Whether the format can list units within their thresholds (--all) and increments
  // (--explain).
  virtual bool lists_every_unit() const { return true; }
  // Whether the report itself carries the loose baseline entries and the unused markers,
  // so that they are not also told on standard error.
  virtual bool carries_baseline_messages() const { return false; }
  // Whether the summary follows the report on standard error.
  virtual bool summary() const { return true; }
  // A notice after the summary of a run that fails on `errors` things; empty for none.
  virtual std::string summary_notice(std::size_t errors) const;
};

// Every format, in the order the command line lists them.
std::span<const ReportFormat* const> report_formats();
// The format named `name`, or nothing.
const ReportFormat* find_report_format(std::string_view name);

// ---- Shared by several formats ----

// What caused an increment, in words: "if", "else if", "&& sequence", ...
std::string increment_cause(const Increment& increment);
// "+2 if (nesting 1)".
std::string increment_text(const Increment& increment);

// "extract lines 12-20 (the loop at 12): this unit 9, new function 7".
std::string extraction_text(const ExtractSuggestion& suggestion);
// What a unit over its threshold, without a suggestion, says instead.
inline constexpr std::string_view kNoExtraction =
    "no single extraction brings both scores below this one";

// Why a breach fails: "over the threshold of 15", "above its baselined 20", or against a
// revision "up from 12 at main".
std::string breach_reason(const Judged& judged, const Judge& judge);

// The checks as the CI formats name them: "marlox-lint.cognitive-complexity.<language>"
// for the units, and one name each for loose baseline entries and unused markers.
std::string complexity_check(std::string_view language);
inline constexpr std::string_view kLooseEntryCheck = "marlox-lint.loose-baseline-entry";
inline constexpr std::string_view kUnusedMarkerCheck = "marlox-lint.unused-marker";

// `listed` in file order: by display path, then line, findings on one line in the order
// they came. The reports that group findings by file sort such an index, never the
// findings themselves.
void sort_by_file(std::vector<const Located*>& listed);
// The end of the run of `listed` that starts at `begin` and shares its file.
std::size_t file_end(const std::vector<const Located*>& listed, std::size_t begin);

// The path of a file relative to the workspace root, "/" separators, from its finding
// key: `key` is relative to its domain's root, or already to the workspace root with a
// workspace baseline. A file outside the workspace keeps its absolute path.
std::string workspace_path(std::string_view key, std::size_t domain, const Workspace& workspace,
                           bool workspace_baseline);
// The workspace paths of a finding's file, of an unused marker's file and of the baseline
// file that holds a loose entry.
std::string finding_path(const Located& finding, const Judge& judge);
std::string marker_path(const UnusedMarker& marker, const Judge& judge);
std::string baseline_path(const ReportedLooseEntry& entry, const Workspace& workspace);

// The increments of a finding, one line each: "<path>:<line>:<column>: +2 if (nesting 1)",
// each line ending with a line break.
std::string increment_lines(std::string_view path, const Located& finding);

}  // namespace marlox
