#pragma once

#include <string>

#include "marlox-engine/finding.h"
#include "marlox-report/report.h"

namespace marlox {

// The text report: one line per breach (with --all, per unit), "<score>  <path>:<line>
// <name>", each followed with --explain by one line per increment of its unit. With colour,
// scores and names carry terminal colours: a breach's score red, the score of a unit over
// its threshold but accepted or suppressed yellow, names bold.
const ReportFormat& text_format();

// The lines that `--explain` prints under a finding's report line, one per increment.
std::string explain_lines(const Located& finding);

// The lines that `--explain` prints under the increments of a unit over its threshold: one
// per extraction suggestion, or one saying that no single extraction helps.
std::string extraction_lines(const Located& finding);

}  // namespace marlox
