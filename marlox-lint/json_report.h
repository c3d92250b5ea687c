/*
 * Declares the JSON report writer. The caller supplies the breach count and the domain whose
 * thresholds are shown. unused defaults to null, which leaves the unused_markers key out of the
 * output.
 */
#pragma once

#include <cstddef>
#include <system_error>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/report.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"
#include "marlox-lint/unused_markers.h"

namespace marlox {

std::error_code write_json_report(const std::vector<Located>& findings, std::size_t breach_count,
                                  const Args& args, const Workspace& workspace,
                                  const BaselineMap& baselines, std::size_t reported_domain,
                                  const std::vector<ReportedLooseEntry>& loose,
                                  const std::vector<UnusedMarker>* unused = nullptr);

}  // namespace marlox
