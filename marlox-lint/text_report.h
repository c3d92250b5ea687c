#pragma once

#include <cstddef>
#include <system_error>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"

namespace marlox {

// With `explain`, each report line is followed by one line per increment of its unit.
std::error_code write_text_report(const std::vector<Located>& findings, bool all,
                                  bool workspace_baseline, const BaselineMap& baselines,
                                  const Workspace& workspace, bool explain = false);

// Prints the summary on standard error; whether the run has anything to fail on.
bool print_summary(std::size_t breaches, std::size_t accepted, std::size_t strict_loose,
                   bool root_missed, Format format);

}  // namespace marlox
