/*
 * Writes the plain report to standard output, one line per unit, and the summary to standard
 * error. With `all`, the report lists every finding; otherwise only those that breaches returns.
 * The summary takes separate counts and a Format instead of a tally.
 */
#include "marlox-lint/text_report.h"

#include "marlox-engine/report.h"
#include "marlox-lint/output.h"

namespace marlox {
namespace {

// GitHub annotates no more than this many errors per step; above it, the summary adds a notice.
constexpr std::size_t kGithubErrorCap = 10;

// Scores are right-aligned in four columns, so 30 becomes "  30" and 7 becomes "   7". A score of
// five digits or more, such as 12345, is not padded.
std::string report_line(const Located& finding) {
  std::string score = std::to_string(finding.unit.score);
  if (score.size() < 4) score.insert(0, 4 - score.size(), ' ');
  return score + "  " + finding.display + ":" + std::to_string(finding.unit.line) + "  " +
         qualified_name(finding.unit) + "\n";
}

}  // namespace

std::error_code write_text_report(const std::vector<Located>& findings, bool all,
                                  bool workspace_baseline, const BaselineMap& baselines,
                                  const Workspace& workspace) {
  // The lock is held until return, so every line of the report is written under it.
  auto lock = lock_stdout();
  std::vector<const Located*> listed;
  if (all) {
    for (const Located& finding : findings) listed.push_back(&finding);
  } else {
    // breaches decides from the baselines and the workspace which findings count; accepted and
    // marked units drop out.
    listed = breaches(findings, workspace, baselines, workspace_baseline);
  }
  for (const Located* finding : listed) {
    // The first failed write ends the report and its error is returned.
    if (auto error = write_stdout(report_line(*finding))) return error;
  }
  return {};
}

bool print_summary(std::size_t breaches, std::size_t accepted, std::size_t strict_loose,
                   bool root_missed, Format format) {
  if (breaches == 0 && strict_loose == 0) return false;
  // JSON output gets no summary, though the run still fails.
  if (format == Format::json) return true;
  std::string summary = "\n";
  if (breaches > 0) {
    summary += std::to_string(breaches) + " unit(s) over the threshold";
    if (accepted > 0) summary += ", " + std::to_string(accepted) + " accepted by a baseline";
    summary += "\n";
  }
  if (strict_loose > 0) {
    summary += std::to_string(strict_loose) +
               " entr(ies) of a strict baseline looser than the code; " +
               (breaches > 0 || root_missed ? "once nothing else fails, " : "") +
               "tighten them with --write-baseline over the whole workspace, with this run's "
               "other flags\n";
  }
  write_stderr(summary);
  // The notice appears only for github output when breaches plus loose entries exceed the cap; for
  // example, 8 + 3 = 11 > 10.
  if (format == Format::github && breaches + strict_loose > kGithubErrorCap) {
    print_message(format, Level::notice,
                  "GitHub annotates at most " + std::to_string(kGithubErrorCap) +
                      " errors per step; all " + std::to_string(breaches + strict_loose) +
                      " are listed in the log");
  }
  return true;
}

}  // namespace marlox
