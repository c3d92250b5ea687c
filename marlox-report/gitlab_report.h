#pragma once

#include "marlox-report/report.h"

namespace marlox {

// GitLab's Code Quality report, a JSON array of Code Climate issues: breaches with a
// severity from how far they exceed their thresholds, every other unit as `info` with
// --all, loose baseline entries, unused markers and the warnings of the run about a place.
// Each issue's fingerprint is unique in the report and stays the same while its unit does.
const ReportFormat& gitlab_format();

}  // namespace marlox
