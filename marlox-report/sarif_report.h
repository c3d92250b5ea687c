#pragma once

#include "marlox-report/report.h"

namespace marlox {

// The run's SARIF 2.1.0 log: breaches as errors, accepted units as errors with their
// suppressions, other units as notes with --all, loose baseline entries as warnings on the
// baseline file, unused markers as notes, and the run's messages in its invocation.
const ReportFormat& sarif_format();

}  // namespace marlox
