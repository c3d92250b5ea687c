#pragma once

#include <cstddef>
#include <string_view>

#include "marlox-report/report.h"

namespace marlox {

// What a run fails on, for its summary.
struct Tally {
  std::size_t breaches = 0;
  std::size_t accepted = 0;       // over their thresholds, accepted by a baseline
  std::size_t strict_loose = 0;   // loose entries of strict baselines
  std::size_t strict_unused = 0;  // markers under a strict baseline that suppress nothing
  bool root_missed = false;       // the scan did not cover the workspace root
  std::string_view revision;      // --new-from-rev: what accepted units were compared with

  bool fails() const { return breaches > 0 || strict_loose > 0 || strict_unused > 0; }
};

// Prints the summary of a failing run on standard error, where `format` has one; whether
// the run fails.
bool print_summary(const Tally& tally, const ReportFormat& format);

}  // namespace marlox
