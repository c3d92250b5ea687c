#pragma once

#include "marlox-report/report.h"

namespace marlox {

// reviewdog's diagnostics as JSON Lines (rdjsonl), one diagnostic per line: breaches as
// errors, every other unit as info with --all, the increments of --explain as related
// locations, loose baseline entries and unused markers (errors under a strict baseline, else
// warnings), and the run's warnings about a place.
const ReportFormat& rdjsonl_format();

}  // namespace marlox
