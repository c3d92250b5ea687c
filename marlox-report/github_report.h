#pragma once

#include "marlox-report/report.h"

namespace marlox {

// GitHub Actions workflow commands: an error annotation per breach, then the loose entries
// of baselines (errors under a strict baseline, else warnings) and the unused markers. The
// run's own messages become annotations too.
const ReportFormat& github_format();

}  // namespace marlox
