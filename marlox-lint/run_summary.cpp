/*
 * Writes a failing run's summary to standard error and reports whether the run fails. Breaches,
 * loose entries in strict baselines and unused strict markers each add one line. A format's notice
 * about the combined count of all three follows the summary.
 */
#include "marlox-lint/run_summary.h"

#include <string>

#include "marlox-lint/args.h"
#include "marlox-lint/output.h"

namespace marlox {

bool print_summary(const Tally& tally, const ReportFormat& format) {
  // A passing run prints nothing and returns false.
  if (!tally.fails()) return false;
  // A format without a summary still returns true, so the run fails silently on standard error.
  if (!format.summary()) return true;
  std::string summary = "\n";
  if (tally.breaches > 0) {
    summary += std::to_string(tally.breaches) + " unit(s) over the threshold";
    // Without a --new-from-rev revision, accepted units are credited to a baseline; with one, the
    // line names that revision instead.
    if (tally.accepted > 0 && tally.revision.empty()) {
      summary += ", " + std::to_string(tally.accepted) + " accepted by a baseline";
    } else if (tally.accepted > 0) {
      summary += ", " + std::to_string(tally.accepted) + " no worse than at " +
                 std::string(tally.revision);
    }
    summary += "\n";
  }
  if (tally.strict_loose > 0) {
    summary += std::to_string(tally.strict_loose) +
               " entr(ies) of a strict baseline looser than the code; " +
               (tally.breaches > 0 || tally.root_missed ? "once nothing else fails, " : "") +
               "tighten them with --write-baseline over the whole workspace, with this run's "
               "other flags\n";
  }
  if (tally.strict_unused > 0) {
    summary += std::to_string(tally.strict_unused) +
               " marker(s) under a strict baseline suppress nothing; remove them\n";
  }
  write_stderr(summary);
  // The format gets the combined count of failing items; for example, 8 breaches and 3 loose
  // entries give 11. An empty notice means the format has nothing to add.
  const std::string notice =
      format.summary_notice(tally.breaches + tally.strict_loose + tally.strict_unused);
  if (!notice.empty()) print_message(format, Level::notice, notice);
  return true;
}

}  // namespace marlox
