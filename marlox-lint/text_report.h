#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"

namespace marlox {

// With `explain`, each report line is followed by one line per increment of its unit. With
// `color`, scores and names carry terminal colours: a breach's score red, the score of a
// unit over its threshold but accepted or suppressed yellow, names bold.
std::error_code write_text_report(const std::vector<Located>& findings, bool all,
                                  bool workspace_baseline, const BaselineMap& baselines,
                                  const Workspace& workspace, bool explain = false,
                                  bool color = false);

// What caused an increment, in words: "if", "else if", "&& sequence", ...
std::string increment_cause(const Increment& increment);

// The lines that `--explain` prints under a finding's report line, one per increment.
std::string explain_lines(const Located& finding);

// Prints the summary on standard error; whether the run has anything to fail on.
// `strict_unused`: markers that suppress nothing in domains with a strict baseline.
bool print_summary(std::size_t breaches, std::size_t accepted, std::size_t strict_loose,
                   bool root_missed, Format format, std::size_t strict_unused = 0);

}  // namespace marlox
